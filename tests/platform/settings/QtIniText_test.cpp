// The settings file's text: what the store writes is what QSettings itself writes for the same values, byte for
// byte, and it reads back through QSettings to the same values.

#include "platform/settings/QtIniText.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Gives each test a temporary folder of its own, where QSettings writes the files that serve as
// the reference for QtIniText::Make.
class QtIniTextTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "brellow-ini-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so root can take the final name only after
        // this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override
    {
        // With an error_code, a failed removal is stored there instead of thrown, so a leftover
        // folder does not fail a test.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // The bytes QSettings writes for values into a new file.
    QByteArray WrittenByQSettings(const QtIniText::Values& values)
    {
        // The counter gives every call a new file: judge1.ini, judge2.ini and so on. With a reused
        // name, the keys of an earlier call would still be in the file and appear in the reference
        // bytes.
        const QString path = QString::fromStdString((root / ("judge" + std::to_string(++files) + ".ini")).string());
        {
            QSettings settings(path, QSettings::IniFormat);
            for (auto it = values.constBegin(); it != values.constEnd(); ++it)
                settings.setValue(it.key(), it.value());
            // Writes the pending values now, so that the status checked next covers the writing
            // and the file is complete before it is read below.
            settings.sync();
            EXPECT_EQ(settings.status(), QSettings::NoError);
        }
        // Read as raw bytes and without text mode, because the comparison is byte for byte and
        // line ends must not be translated.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    fs::path root;
    int files = 0;
};

// A text made from a char pointer ends at its first null, so the null is put between two halves.
// WithNull("a", "b1") gives four characters. The b and the 1 matter because they are hex digits,
// which could be read as part of the escape written before them.
QString WithNull(const char* before, const char* after)
{
    return QString::fromUtf8(before) + QChar(0) + QString::fromUtf8(after);
}

TEST_F(QtIniTextTest, OurTextIsTheTextQSettingsWrites)
{
    // Every byte value once, so that null, quotes, backslash, line ends and the values above 127
    // all go through the escaping.
    QByteArray everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte.append(static_cast<char>(i));
    // The values aim at the special cases of the format. QSettings keeps keys without a section,
    // such as top, under [General], so a section really named General must be written differently.
    // A leading @ marks typed values such as @ByteArray(...), so texts that begin with one need
    // escaping to stay texts.
    const QtIniText::Values values = {
        {"top", 3},
        {"General/key", "in a section named General"},
        {"general/key", "and one named general"},
        {"Texts/plain", "plain"},
        {"Texts/empty", ""},
        {"Texts/separators", "a, b; c = d"},
        {"Texts/blanks", "  two blanks  "},
        {"Texts/at", "@at the start"},
        {"Texts/doubled at", "@@"},
        {"Texts/null", WithNull("a", "b1")},
        {"Texts/controls", QString::fromUtf8("\x01"
                                             "1\x1f"
                                             "f\x7f\t\n\r\a\b\f\v\"\\'?")},
        {"Texts/utf8", QString::fromUtf8("Gr\xC3\xBCn \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80")},
        {"Texts/looks like bytes", "@ByteArray(not bytes)"},
        {"Texts/path", "/home/someone/My Documents/Brellow Tavik/Landscapes/"},
        {"Bytes/every byte", everyByte},
        {"Bytes/empty", QByteArray()},
        {"Bytes/null then digit", QByteArray("\0"
                                             "7",
                                             2)},
        {"Numbers/negative", -42},
        {"Numbers/largest", 2147483647},
        {"Numbers/unsigned", 4294967295u},
        {"Numbers/double", 0.1},
        {"Numbers/bool", true},
        {"Lists/three", QStringList{"x", "@y", "", "a,b"}},
        {"Lists/one", QStringList{"only"}},
        {"Lists/none", QStringList{}},
        {"Other/invalid", QVariant()},
        {"Other/rect", QRect(1, -2, 3, 4)},
        {"Other/size", QSize(640, 480)},
        {"Other/point", QPoint(-5, 7)},
        {"Other/date and time", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58), Qt::UTC)},
        {"Other/date", QDate(2024, 2, 29)},
        {"a b/c/d e", "a slash in the key"},
        {QString::fromUtf8("\xC3\xBC/\xE6\x97\xA5"), "a section and key beyond ASCII"},
        {"Sec/with%percent and [brackets]", "keys escaped"},
        {"Screensaver/File 1", "/a.avi"},
    };
    EXPECT_EQ(QtIniText::Make(values), WrittenByQSettings(values));
    // Each on its own too (a file of one section).
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        // Names the key in a failure, which the comparison of the whole text above cannot do.
        SCOPED_TRACE(it.key().toStdString());
        const QtIniText::Values one = {{it.key(), it.value()}};
        EXPECT_EQ(QtIniText::Make(one), WrittenByQSettings(one));
    }
    // No values give no bytes at all, not even a section line.
    EXPECT_EQ(QtIniText::Make({}), QByteArray());
}

TEST_F(QtIniTextTest, TheTextReadsBackToTheValues)
{
    QByteArray everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte.append(static_cast<char>(i));
    // Only texts, bytes and a list of several entries are used here, because the file does not
    // record every type. A number would come back as text, hence "3" instead of 3, and a list of
    // one entry is written just like a single text.
    const QtIniText::Values values = {
        {"top", "3"},
        {"General/key", "g"},
        {"Texts/separators", "a, b; c = d"},
        {"Texts/blanks", "  two blanks  "},
        {"Texts/at", "@at the start"},
        {"Texts/null", WithNull("a", "b1")},
        {"Texts/controls", QString::fromUtf8("\x01"
                                             "1\x1f"
                                             "f\x7f\t\n\r\a\b\f\v\"\\")},
        {"Texts/utf8", QString::fromUtf8("Gr\xC3\xBCn \xE2\x82\xAC \xF0\x9F\x98\x80")},
        {"Bytes/every byte", everyByte},
        {"Lists/three", QStringList{"x", "@y", "", "a,b"}},
        {"a b/c/d e", "x"},
    };
    QtIniText::Values read;
    // Must hold before the values are compared, since they mean nothing if the text could not be
    // read.
    ASSERT_EQ(QtIniText::Parse(QtIniText::Make(values), read), QtIniText::Read::Values);
    EXPECT_EQ(read, values);
}

// QSettings parses a path again only when the file's size or time changed; the reader hands it every text as a new
// file, so two texts of one size in one instant each read as themselves.
TEST_F(QtIniTextTest, EachTextIsParsedAfreshWhateverWasParsedBefore)
{
    for (int i = 0; i < 50; ++i) {
        // Every round makes a text of 8 bytes, such as "[S]\nk=7\n", so size cannot tell one from
        // the next. If a stale parse were reused, round 8 would still read 7.
        const QByteArray text = "[S]\nk=" + QByteArray::number(i % 10) + "\n";
        QtIniText::Values read;
        ASSERT_EQ(QtIniText::Parse(text, read), QtIniText::Read::Values);
        EXPECT_EQ(read.value("S/k").toString(), QString::number(i % 10));
    }
    QtIniText::Values read;
    // An empty text is a successful read of no values, not a failure.
    EXPECT_EQ(QtIniText::Parse("", read), QtIniText::Read::Values);
    EXPECT_TRUE(read.isEmpty());
    // An unclosed quote and an unclosed bracket do not make the read fail; which entries they
    // yield is not checked here.
    EXPECT_EQ(QtIniText::Parse("[S]\nk=\"open\n[broken\n", read), QtIniText::Read::Values);
}

// These checks need no folder, so they use a plain TEST. It has a suite name of its own because
// GoogleTest does not allow TEST and TEST_F to share one.
TEST(QtIniTextKeys, KeysAreKeptAsQSettingsKeepsThem)
{
    EXPECT_EQ(QtIniText::NormalKey("Settings/Metric"), "Settings/Metric");
    // Slashes at either end are dropped and repeated ones become one, so both spellings name the
    // same value. A key of slashes alone ends up empty.
    EXPECT_EQ(QtIniText::NormalKey("/Settings//Metric/"), "Settings/Metric");
    EXPECT_EQ(QtIniText::NormalKey("//"), "");
    EXPECT_EQ(QtIniText::NormalKey("a b/c"), "a b/c");
}

} // namespace
