/*
 * Fills a bag with pairs of name and value texts, then looks them up by name and converts them
 * through typed getters. A getter reports whether the name was there and sets its output either
 * from the text or from the default passed in.
 */
#include "core/io/PropertyBag.h"

#include "core/math/Vec3.h"

#include <gtest/gtest.h>

TEST(PropertyBag, FindsTheFirstPairOfANameWithoutRegardToCase)
{
    PropertyBag bag;
    bag.Add("Type", "Particle");
    bag.Add("type", "Light");
    bag.Add("MaxParticles", "250");
    // Fatal on failure, because the next line dereferences the result.
    ASSERT_NE(bag.Find("TYPE"), nullptr);
    EXPECT_EQ(bag.Find("TYPE")->value, "Particle");
    EXPECT_EQ(bag.Find("Typ"), nullptr);
    EXPECT_EQ(bag.Find("Types"), nullptr);
    EXPECT_EQ(bag.GetCount(), 3u);
}

TEST(PropertyBag, GettersConvertOrKeepTheDefault)
{
    PropertyBag bag;
    bag.Add("Alpha", "0.5");
    bag.Add("Count", "4294967295");
    bag.Add("Loop", "2");
    bag.Add("Off", "0");
    bag.Add("Pos", "1, 2.5");
    bag.Add("Texture", "data\\effect\\spray.png");
    bag.Add("Angle", "180");

    float f = 0;
    int32_t i = 0;
    bool b = false;
    Vec3 v(9, 9, 9);
    std::string s;
    EXPECT_TRUE(bag.GetFloat("alpha", f, 1));
    EXPECT_EQ(f, 0.5f);
    EXPECT_TRUE(bag.GetInt("Count", i, 0));
    // 4294967295 is 2^32 - 1, which wraps to -1 in 32 signed bits.
    EXPECT_EQ(i, -1);
    EXPECT_TRUE(bag.GetBool("Loop", b, false));
    EXPECT_TRUE(b);
    // The default is true, so the false below can only come from the text "0".
    EXPECT_TRUE(bag.GetBool("Off", b, true));
    EXPECT_FALSE(b);
    EXPECT_TRUE(bag.GetVector("Pos", v, Vec3()));
    EXPECT_EQ(v, Vec3(1, 2.5f, 9)); // a missing component stays
    EXPECT_TRUE(bag.GetString("texture", s));
    EXPECT_EQ(s, "data\\effect\\spray.png");
    EXPECT_TRUE(bag.GetAngle("Angle", f, 0));
    // The text holds degrees: 180 comes back as pi radians.
    EXPECT_FLOAT_EQ(f, 3.1415925f);

    EXPECT_FALSE(bag.GetFloat("Missing", f, 2.5f));
    EXPECT_EQ(f, 2.5f);
    EXPECT_FALSE(bag.GetInt("Missing", i, 7));
    EXPECT_EQ(i, 7);
    EXPECT_FALSE(bag.GetVector("Missing", v, Vec3(1, 2, 3)));
    EXPECT_EQ(v, Vec3(1, 2, 3));
    EXPECT_FALSE(bag.GetString("Missing", s));
    EXPECT_EQ(s, "");
    EXPECT_FALSE(bag.GetString("Missing", s, "default"));
    EXPECT_EQ(s, "default");
    // A missing angle is already in radians: returned unchanged.
    EXPECT_FALSE(bag.GetAngle("Missing", f, 1.25f));
    EXPECT_EQ(f, 1.25f);
}
