#include <gtest/gtest.h>

#include <cstring>

#include "engine/device/Shader.h"
#include "engine/resources/Resources.h"
#include "support/FatalError.h"
#include "tests/engine/TextureFixture.h"

namespace {

// An effect made from text: "passes=N" sets the pass count of its one
// technique, "invalid" makes that technique invalid, "broken" does not compile.
class FakeEffect : public CompiledEffect
{
public:
    FakeEffect(int32_t passCount, bool isValid) : passes(passCount), valid(isValid) {}
    // A search from 0 finds technique 0 of a valid effect; a search from any other start, or in an
    // invalid effect, answers -1 for none.
    int32_t FindNextValidTechnique(int32_t first) override { return valid && first == 0 ? 0 : -1; }
    std::string GetTechniqueName(int32_t) override { return "Fake"; }
    int32_t GetPassCount(int32_t) override { return passes; }
    GfxResult SetTechnique(int32_t) override { return S_OK; }
    void SetStateManager(EffectStateManager*) override {}
    GfxResult Begin(uint32_t* count) override
    {
        *count = static_cast<uint32_t>(passes);
        return S_OK;
    }
    GfxResult BeginPass(uint32_t) override { return S_OK; }
    GfxResult CommitChanges() override { return S_OK; }
    GfxResult EndPass() override { return S_OK; }
    GfxResult End() override { return S_OK; }
    Parameter GetParameterByName(const char*) override { return nullptr; }
    GfxResult SetTexture(Parameter, GfxBaseTexture*) override { return S_OK; }
    GfxResult SetFloats(Parameter, const float*, uint32_t) override { return S_OK; }
    GfxResult SetMatrix(Parameter, const float*) override { return S_OK; }
    GfxResult OnLostDevice() override { return S_OK; }
    GfxResult OnResetDevice() override { return S_OK; }

    int32_t passes;
    bool valid;
};

std::unique_ptr<CompiledEffect> CompileFake(const void* data, uint32_t size, const char*, IncludeHandler&)
{
    // The string is built from pointer and length, so the file's bytes need no terminating null.
    const std::string text(static_cast<const char*>(data), size);
    if (text.find("broken") != std::string::npos)
        return nullptr;
    int32_t passes = 1;
    // The seven characters of "passes=" put the digit at at + 7, and a single digit is read:
    // "passes=3" gives '3' - '0' = 3. Text without it keeps one pass.
    const size_t at = text.find("passes=");
    if (at != std::string::npos)
        passes = text[at + 7] - '0';
    return std::make_unique<FakeEffect>(passes, text.find("invalid") == std::string::npos);
}

class ShaderTest : public TextureFixture
{
protected:
    void SetUp() override
    {
        TextureFixture::SetUp();
        folder->MakeFolder("data/shader");
        // SetCompiler hands back the compiler it replaces. The setting is static and outlasts the
        // test object, so TearDown has to restore it or later tests would go on compiling with the
        // fake.
        previous = Shader::SetCompiler(CompileFake);
    }
    void TearDown() override
    {
        Shader::SetCompiler(previous);
        TextureFixture::TearDown();
    }
    void WriteText(const std::string& relative, const std::string& text)
    {
        folder->WriteBytes(relative, std::vector<uint8_t>(text.begin(), text.end()));
    }
    EffectCompiler previous = nullptr;
};

TEST_F(ShaderTest, IncludesComeFromTheShaderFolderOncePerCompilation)
{
    WriteText("data/shader/common.inc", "shared");
    IncludeHandler includes;
    const void* first = nullptr;
    const void* second = nullptr;
    uint32_t size = 0;
    // The folder part of the name is ignored.
    ASSERT_EQ(includes.Open("..\\other\\common.inc", &first, &size), S_OK);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(std::memcmp(first, "shared", 6), 0);
    ASSERT_EQ(includes.Open("common.inc", &second, &size), S_OK);
    EXPECT_EQ(second, first);
    // Two opens of one name share one buffer and count once, so the single Close below brings the
    // count to 0.
    EXPECT_EQ(includes.OpenCount(), 1u);
    EXPECT_EQ(includes.Close(first), S_OK);
    EXPECT_EQ(includes.OpenCount(), 0u);

    // Both outputs start out non-empty, which shows that a failed open clears them itself.
    const void* missing = &size;
    size = 7;
    EXPECT_EQ(includes.Open("missing.inc", &missing, &size), E_FAIL);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(IncludeHandler::IncludePath("a/b\\c.fxh"), "data\\shader\\c.fxh");
}

TEST_F(ShaderTest, OwnFileCompilesAndAnswersItsPasses)
{
    // The default has another pass count, so the 3 read below can come from water.fx alone.
    WriteText("data/shader/model.fx", "passes=1");
    WriteText("data/shader/water.fx", "passes=3");
    Shader* shader = Resources::GetShader("data\\shader\\water.fx");
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(shader->loadedOwnFile);
    EXPECT_EQ(shader->GetPassCount(), 3);
    // Names match without regard to case: the same object comes back, and the log still shows one
    // compilation.
    EXPECT_EQ(Resources::GetShader("DATA\\SHADER\\WATER.FX"), shader);
    EXPECT_EQ(LogCount("Compiling data\\shader\\water.fx"), 1);
    EXPECT_EQ(LogCount("    ... using technique Fake"), 1);
}

TEST_F(ShaderTest, MissingOrBrokenFileLoadsTheDefault)
{
    // Two passes differ from the fake's own fallback of one, so the count proves that this text
    // was compiled.
    WriteText("data/shader/model.fx", "passes=2");
    WriteText("data/shader/broken.fx", "broken");
    for (const char* name : {"data\\shader\\missing.fx", "data\\shader\\broken.fx"}) {
        Shader* shader = Resources::GetShader(name);
        ASSERT_NE(shader, nullptr) << name;
        EXPECT_FALSE(shader->loadedOwnFile) << name;
        EXPECT_TRUE(shader->IsLoaded()) << name;
        EXPECT_EQ(shader->GetPassCount(), 2) << name;
        EXPECT_EQ(LogCount(std::string("Shader ") + name + " not found, loading default"), 1) << name;
    }
}

TEST_F(ShaderTest, FatalWithoutDefaultOrValidTechnique)
{
    // This request must come before model.fx is written, while no default exists. The second one
    // finds a file that compiles but whose technique search answers -1.
    EXPECT_THROW(Resources::GetShader("data\\shader\\missing.fx"), FatalError);
    WriteText("data/shader/model.fx", "invalid");
    EXPECT_THROW(Resources::GetShader("data\\shader\\model.fx"), FatalError);
}

TEST_F(ShaderTest, RestoreCompilesAnUnloadedShaderOnly)
{
    WriteText("data/shader/model.fx", "passes=1");
    Shader* shader = Resources::GetShader("data\\shader\\model.fx");
    ASSERT_NE(shader, nullptr);
    shader->Unload();
    EXPECT_FALSE(shader->IsLoaded());
    EXPECT_EQ(shader->GetEffect(), nullptr);
    shader->RestoreDeviceObjects();
    EXPECT_TRUE(shader->IsLoaded());
    EXPECT_EQ(LogCount("Compiling data\\shader\\model.fx"), 2);
    CompiledEffect* effect = shader->GetEffect();
    // Restoring a loaded shader changes nothing: the effect pointer and the count of two
    // compilations both stay.
    shader->RestoreDeviceObjects();
    EXPECT_EQ(shader->GetEffect(), effect);
    EXPECT_EQ(LogCount("Compiling data\\shader\\model.fx"), 2);
}

} // namespace
