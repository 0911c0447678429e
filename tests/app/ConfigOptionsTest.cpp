// velmo --config and --config-keys, run as a user runs them.
#include "VelmoRun.h"
#include "foundation/FileManager.h"
#include "testing/TemporaryHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Wraps the given elements in an XML declaration and a plist element; the body goes in unchanged,
// so each caller decides what the file's top-level content is, including content that is not a
// dictionary.
std::string plist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

// The line of the listing for one key.
std::string lineFor(const std::string& listing, const std::string& key)
{
    // Returns the first line that starts with the key followed by " (". Requiring " (" right after
    // the key keeps a key from matching a longer key that begins with it. An empty result means
    // the key is not listed, which the tests use to show that an unknown key was left out.
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key + " (", 0) == 0)
            return line;
    return "";
}

// With no settings file, the listing shows each key's built-in answer; then a settings file
// changes some keys and mixes in an unknown key and a value of the wrong kind.
TEST(ConfigOptions, TheKeyListingShowsEveryAnswerAfterTheSettings)
{
    testkit::TemporaryHome home;
    VelmoRun defaults = velmo(home, "--config-keys");
    ASSERT_EQ(defaults.status, 0) << defaults.err;
    // Without a settings file, nothing at all is reported on standard error.
    EXPECT_EQ(defaults.err, "");
    EXPECT_EQ(lineFor(defaults.out, "favsPrefixKey"), "favsPrefixKey (text) = \"VELMO_FAVS_\"");
    EXPECT_EQ(lineFor(defaults.out, "maxFavCount"), "maxFavCount (number) = 3");
    EXPECT_EQ(lineFor(defaults.out, "allowOffline"), "allowOffline (bool) = true");
    EXPECT_EQ(lineFor(defaults.out, "formFontColor"), "formFontColor (colour) = none");
    EXPECT_EQ(lineFor(defaults.out, "twitterAPIURL"), "twitterAPIURL (text) = \"https://api.twitter.com\"");
    // An empty text answer is still shown, as a pair of quotes.
    EXPECT_EQ(lineFor(defaults.out, "twitterConsumerKey"), "twitterConsumerKey (text) = \"\"");
    // One key a line: "key (kind) = answer".
    std::istringstream lines(defaults.out);
    // The pattern allows five kinds and an optional colon after the key, and it requires something
    // after " = ", so a key with no answer would fail.
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(
            std::regex_match(line, std::regex(R"([A-Za-z0-9]+:? \((text|bool|number|colour|array)\) = .+)")))
            << line;

    // Five of the entries are known keys: three take effect, and maxFavCount gets a text where a
    // number belongs. The sixth key is unknown.
    std::string settings = home.file("settings.plist");
    ASSERT_TRUE(ns::FileManager::writeAtomically(
        settings, plist("<dict><key>twitterAPIURL</key><string>http://127.0.0.1:8123</string>"
                        "<key>twitterConsumerKey</key><string>ck</string>"
                        "<key>allowOffline</key><false/>"
                        "<key>formFontColor</key><string>#ff0000</string>"
                        "<key>noSuchKey</key><string>x</string>"
                        "<key>maxFavCount</key><string>five</string></dict>")));
    // The arguments are read as a shell command line (other tests redirect standard input inside
    // them), so the path is single-quoted to stay one word.
    VelmoRun changed = velmo(home, "--config '" + settings + "' --config-keys");
    ASSERT_EQ(changed.status, 0) << changed.err;
    EXPECT_EQ(lineFor(changed.out, "twitterAPIURL"), "twitterAPIURL (text) = \"http://127.0.0.1:8123\"");
    EXPECT_EQ(lineFor(changed.out, "twitterConsumerKey"), "twitterConsumerKey (text) = \"ck\"");
    EXPECT_EQ(lineFor(changed.out, "allowOffline"), "allowOffline (bool) = false");
    // A colour given as #ff0000 is listed with its alpha added as ff, giving #ff0000ff.
    EXPECT_EQ(lineFor(changed.out, "formFontColor"), "formFontColor (colour) = #ff0000ff");
    // Because "five" is a text, the number key keeps its default of 3 rather than taking the value
    // from the file.
    EXPECT_EQ(lineFor(changed.out, "maxFavCount"), "maxFavCount (number) = 3");
    // The unknown key is reported but never added to the listing.
    EXPECT_EQ(lineFor(changed.out, "noSuchKey"), "");
    // The unknown key and the value of the wrong kind are reported and ignored.
    EXPECT_NE(changed.err.find(settings + ": \"noSuchKey\" is not a configuration key; ignored\n"),
              std::string::npos)
        << changed.err;
    EXPECT_NE(changed.err.find(settings + ": \"maxFavCount\" takes a number, not a text; ignored\n"),
              std::string::npos)
        << changed.err;
}

// Each kind of unusable file makes velmo exit with status 2 and print nothing on standard output.
TEST(ConfigOptions, AFileThatIsNotADictionaryStopsTheStart)
{
    testkit::TemporaryHome home;
    struct Row
    {
        const char* name;
        std::string contents;
        const char* message;
    };
    // The last two rows both fail to parse, so they share one message; an empty file counts as not
    // a property list.
    const Row rows[] = {
        {"array", plist("<array><string>twitterAPIURL</string></array>"), "holds an array, not a dictionary"},
        {"text", plist("<string>twitterAPIURL=x</string>"), "holds a text, not a dictionary"},
        {"not a property list", "twitterAPIURL = http://127.0.0.1\n", "is not a property list"},
        {"empty", "", "is not a property list"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string file = home.file("settings.plist");
        // All rows write to the same path, and each row replaces the previous row's contents.
        ASSERT_TRUE(ns::FileManager::writeAtomically(file, row.contents));
        // The script comes from /dev/null and is empty, so the run can only end with status 2 if
        // the configuration file is refused.
        VelmoRun run = velmo(home, "--config '" + file + "' --script - </dev/null");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("velmo: the configuration file \"" + file + "\" " + row.message),
                  std::string::npos)
            << run.err;
    }
    // A path that does not exist also stops --config-keys, even though that option starts no
    // device.
    VelmoRun missing = velmo(home, "--config '" + home.file("nowhere.plist") + "' --config-keys");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot read the configuration file"), std::string::npos) << missing.err;
}

TEST(ConfigOptions, OnlyABoundedRegularFileIsReadAndItsNumbersAndKeysAreNotBent)
{
    testkit::TemporaryHome home;
    // A FIFO with no writer. The row below expects velmo to refuse it as not a regular file
    // instead of waiting for input.
    std::string fifo = home.file("settings.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string large = home.file("large.plist");
    // 2 << 20 gives 2 MiB of 'k' for the key's value, twice the 1 MiB bound.
    ASSERT_TRUE(
        ns::FileManager::writeAtomically(large, plist("<dict><key>twitterConsumerKey</key><string>" +
                                                      std::string(2 << 20, 'k') + "</string></dict>")));
    // A file of exactly the bound is read; one byte more is not. Spaces between the elements fill it.
    constexpr std::size_t bound = 1 << 20;
    // The file is padded with spaces between the dict's entries and the closing tags until it
    // reaches exactly `size` bytes. At the bound, that is 1048576 minus the lengths of head and
    // tail.
    auto filled = [&](const std::string& name, std::size_t size) {
        std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                           "<dict><key>maxFavCount</key><integer>5</integer>";
        std::string tail = "</dict>\n</plist>\n";
        std::string path = home.file(name);
        EXPECT_TRUE(ns::FileManager::writeAtomically(
            path, head + std::string(size - head.size() - tail.size(), ' ') + tail));
        // Confirms the file on disk has exactly the requested size, so the bound rows test the
        // limit exactly.
        EXPECT_EQ(std::filesystem::file_size(path), size);
        return path;
    };
    std::string atBound = filled("at-bound.plist", bound);
    std::string pastBound = filled("past-bound.plist", bound + 1);
    // 18446744073709551616 is 2^64, one more than the largest unsigned 64-bit value.
    std::string huge = home.file("huge.plist");
    ASSERT_TRUE(ns::FileManager::writeAtomically(
        huge, plist("<dict><key>maxFavCount</key><integer>18446744073709551616</integer></dict>")));
    struct Row
    {
        const char* name;
        std::string path;
        // A non-empty message is expected after "velmo: the configuration file " on standard
        // error.
        std::string message; // why it is refused; empty when it is read
    } rows[] = {
        {"endless device", "/dev/zero", "\"/dev/zero\" is not a regular file"},
        {"FIFO without a writer", fifo, "\"" + fifo + "\" is not a regular file"},
        {"larger than a configuration", large, "\"" + large + "\" is larger than 1024 KiB"},
        {"exactly the bound", atBound, ""},
        {"one byte past the bound", pastBound, "\"" + pastBound + "\" is larger than 1024 KiB"},
        {"a number beyond 64 bits", huge, "\"" + huge + "\" is not a property list"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        VelmoRun run = velmo(home, "--config '" + row.path + "' --config-keys");
        if (row.message.empty()) {
            // Read: its setting is in force.
            EXPECT_EQ(run.status, 0) << run.err;
            // The padded file at the bound sets maxFavCount to 5, which shows that it was read in
            // full.
            EXPECT_EQ(lineFor(run.out, "maxFavCount"), "maxFavCount (number) = 5");
        } else {
            EXPECT_EQ(run.status, 2);
            EXPECT_NE(run.err.find("velmo: the configuration file " + row.message), std::string::npos)
                << run.err;
        }
        // No row may report 2^64 − 1. The number that is too large must be refused as not a
        // property list, never shown as a smaller or capped value.
        EXPECT_EQ(run.err.find("18446744073709551615"), std::string::npos);
    }
    // The unknown key holds a tab, an ESC character written as an XML character reference, and a
    // trailing newline. maxFavCount is given exactly 2^64 − 1, the largest value that fits.
    std::string odd = home.file("odd.plist");
    ASSERT_TRUE(ns::FileManager::writeAtomically(
        odd, plist("<dict><key>no\tSuch&#x1B;[2JKey\n</key><string>x</string>"
                   "<key>maxFavCount</key><integer>18446744073709551615</integer></dict>")));
    VelmoRun run = velmo(home, "--config '" + odd + "' --config-keys");
    // Status 0: the largest 64-bit value is accepted, and the unknown key is only reported.
    EXPECT_EQ(run.status, 0) << run.err;
    // Each control character in the reported key is written as \x and two hex digits: tab becomes
    // \x09, ESC becomes \x1B and newline becomes \x0A. The printable "[2J" after ESC stays as it
    // is.
    EXPECT_NE(run.err.find(": \"no\\x09Such\\x1B[2JKey\\x0A\" is not a configuration key; ignored"),
              std::string::npos)
        << run.err;
    // No raw ESC byte reaches standard error, so terminal control sequences in a key never reach
    // the terminal as written.
    EXPECT_EQ(run.err.find('\x1B'), std::string::npos);
}

// A setting read with --config must reach the started application, not only the listing.
TEST(ConfigOptions, TheSettingsReachTheLaunchedApplication)
{
    testkit::TemporaryHome home;
    std::string settings = home.file("settings.plist");
    ASSERT_TRUE(ns::FileManager::writeAtomically(
        settings, plist("<dict><key>facebookAppId</key><string>123</string></dict>")));
    // runScript passes the file through .config and stores the one-line script under the name
    // run.script.
    VelmoRun run = runScript(home, "wait 0.5\n", {.config = settings, .name = "run.script"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The run fails if its standard error mentions IllegalStateException at any point.
    EXPECT_EQ(run.err.find("IllegalStateException"), std::string::npos) << run.err;
}

} // namespace

// A mistake in the command line or the script is told before the device starts: its home is not made and
// no step runs.
TEST(ConfigOptions, OptionValuesAreCheckedBeforeTheApplicationRuns)
{
    testkit::TemporaryHome home;
    // Certificate files from the fixtures folder: ca.pem and other-ca.pem should load, while
    // words.pem holds only plain text.
    std::string tls = std::string(VELMO_FIXTURES) + "/network/tls/";
    std::string words = home.file("words.pem");
    ASSERT_TRUE(ns::FileManager::writeAtomically(words, "not a certificate\n"));
    std::string typo = scriptOption(home, "typo.script", "shot first\nwait 1\nfly to the moon\n");
    std::string misspeltSharer =
        scriptOption(home, "sharer.script", "shot first\nshare SHKPinbaord http://example.com/ Title\n");
    std::string misspeltTextSharer =
        scriptOption(home, "text-sharer.script", "shot first\nsharetext SHKFoursquareV3 Bonjour\n");
    std::string longWait = scriptOption(home, "wait.script", "wait 3600\nwait 3601\n");
    std::string screen = scriptOption(home, "screen.script", "shot screen\n");
    // The trailing space lets script options follow directly.
    std::string pictures = "--shots '" + home.file("pictures") + "' ";
    // A script is read only whole and within its bounds: a regular file of 1 MiB at most, lines of 64 KiB.
    std::string fifo = home.file("script.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string comments;
    // 1024 lines, each 1023 '#' characters plus a newline, make 1024 × 1024 = 1048576 bytes,
    // exactly the bound. The next script adds one newline, giving 1048577 bytes.
    for (int line = 0; line < 1024; ++line)
        comments += std::string(1023, '#') + "\n";
    std::string atBound = scriptOption(home, "at-bound.script", comments);
    std::string pastBound = scriptOption(home, "past-bound.script", comments + "\n");
    std::string longLine =
        scriptOption(home, "long-line.script", "wait 0\n#" + std::string(64 * 1024, '-') + "\n");
    // The shared middle of the messages for a script path that names a folder, a device or a pipe.
    const std::string notAFile = "\": The file could not be read: it is ";
    struct Row
    {
        const char* name;
        std::string arguments;
        int status;
        std::string error;
        // Goes in front of velmo. "timeout 30" limits the rows that could otherwise read forever,
        // and env -u unsets one display variable while the other is set to empty.
        std::string launcher{};     // what comes before velmo on the command line
        // Only two rows take a picture: at scale 2 it is 640 × 960, double the 320 × 480 of scale
        // 1.
        std::size_t pictureWidth{}; // the picture "screen" that the run took, in pixels; none when 0
        std::size_t pictureHeight{};
    } rows[] = {
        {"an authority", "--trust-ca '" + tls + "ca.pem' --script - </dev/null", 0, ""},
        {"two authorities",
         "--trust-ca '" + tls + "ca.pem' --trust-ca '" + tls + "other-ca.pem' --script - </dev/null", 0, ""},
        {"no certificate in it", "--trust-ca '" + words + "' --script - </dev/null", 2,
         "velmo: --trust-ca " + words + ": it holds no PEM certificate\n"},
        {"no such file", "--trust-ca '" + home.file("none.pem") + "' --script - </dev/null", 2,
         "velmo: --trust-ca cannot read " + home.file("none.pem") + "\n"},
        {"no file named", "--trust-ca", 2,
         "velmo: --trust-ca needs a value\n(velmo --help lists the options)\n"},
        {"pages from the network", "--web network --script - </dev/null", 0, ""},
        {"pages from nowhere known", "--web cloud", 2,
         "velmo: --web is offline or network, not \"cloud\"\n(velmo --help lists the options)\n"},
        {"one application at a time", "--multitasking off --script - </dev/null", 0, ""},
        {"multitasking neither on nor off", "--multitasking yes", 2,
         "velmo: --multitasking is on or off, not \"yes\"\n(velmo --help lists the options)\n"},
        {"a mistake after a picture", "--shots '" + home.path() + "' " + typo, 2,
         "velmo: script line 3: unknown command \"fly\"\n"},
        {"a sharer misspelt after a picture", "--shots '" + home.path() + "' " + misspeltSharer, 2,
         "velmo: script line 2: no sharer is registered as \"SHKPinbaord\"\n"},
        {"a text's sharer misspelt after a picture", "--shots '" + home.path() + "' " + misspeltTextSharer, 2,
         "velmo: script line 2: no sharer is registered as \"SHKFoursquareV3\"\n"},
        {"a wait beyond an hour", longWait, 2,
         "velmo: script line 2: wait needs a number of seconds from 0 to 3600\n"},
        {"a folder for a script", "--script '" + home.path() + "'", 2,
         "velmo: cannot read the script \"" + home.path() + notAFile + "a folder, not a file\n"},
        {"the current folder for a script", "--script .", 2,
         "velmo: cannot read the script \"." + notAFile + "a folder, not a file\n"},
        {"an endless device for a script", "--script /dev/zero", 2,
         "velmo: cannot read the script \"/dev/zero" + notAFile + "a device, not a file\n", "timeout 30"},
        {"a pipe without a writer for a script", "--script '" + fifo + "'", 2,
         "velmo: cannot read the script \"" + fifo + notAFile + "a pipe, not a file\n", "timeout 30"},
        {"a script of exactly the bound", atBound, 0, ""},
        {"a script one byte past the bound", pastBound, 2,
         "velmo: cannot read the script \"" + home.file("past-bound.script") +
             "\": The file could not be read: it holds more than the 1048576 bytes that are read of it\n"},
        {"a line too long", longLine, 2, "velmo: script line 2: the line is too long\n"},
        {"an endless script on standard input", "--script -", 2,
         "velmo: cannot read the script from standard input: it holds more than the 1048576 bytes that are "
         "read of it\n",
         "yes 'wait 0' | timeout 30"},
        {"an endless line on standard input", "--script - </dev/zero", 2,
         "velmo: script line 1: the line is too long\n", "timeout 30"},
        {"a window with a script", "--window --script - </dev/null", 2,
         "velmo: --window and --script do not go together\n(velmo --help lists the options)\n"},
        {"a window on an empty DISPLAY", "--window", 2,
         "velmo: --window needs a display, and neither DISPLAY nor WAYLAND_DISPLAY names one; velmo --script "
         "FILE runs the device without one\n",
         "env -u WAYLAND_DISPLAY DISPLAY= timeout 30"},
        {"a window on an empty WAYLAND_DISPLAY", "--window", 2,
         "velmo: --window needs a display, and neither DISPLAY nor WAYLAND_DISPLAY names one; velmo --script "
         "FILE runs the device without one\n",
         "env -u DISPLAY WAYLAND_DISPLAY= timeout 30"},
        {"pictures at scale 2", "--scale 2 " + pictures + screen, 0, "", "", 640, 960},
        {"pictures at scale 1", "--scale 1 " + pictures + screen, 0, "", "", 320, 480},
        {"pictures into a file", "--shots '" + words + "' --script - </dev/null", 2,
         "velmo: --shots \"" + words + "\" is not a folder\n"},
        {"pictures under a file", "--shots '" + words + "/shots' --script - </dev/null", 2,
         "velmo: --shots: cannot make the folder \"" + words + "/shots\": Not a directory\n"},
        {"an address book",
         "--contacts '" + std::string(VELMO_FIXTURES) + "/system/sample.vcf' --script - </dev/null", 0, ""},
        {"an address book that is not there",
         "--contacts '" + home.file("none.vcf") + "' --script - </dev/null", 2,
         "velmo: cannot read the contacts file \"" + home.file("none.vcf") +
             "\": The file could not be read: No such file or directory\n"},
        {"a folder for an address book", "--contacts '" + home.path() + "' --script - </dev/null", 2,
         "velmo: cannot read the contacts file \"" + home.path() +
             "\": The file could not be read: it is a folder, not a file\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(home.file("device"));
        fs::remove_all(home.file("pictures"));
        VelmoRun run = velmo(home, row.arguments, "", row.launcher);
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_EQ(run.err, row.error);
        // The device's home is created if and only if the run succeeds; every refused row must
        // stop before creating it.
        EXPECT_EQ(fs::exists(home.file("device")), row.status == 0);
        if (row.pictureWidth) {
            // The "screen" picture lands in the pictures folder named by --shots; its size shows
            // which scale was used.
            auto picture = ui::Image::imageWithContentsOfFile(home.file("pictures/screen.png"));
            ASSERT_TRUE(picture);
            EXPECT_EQ(picture->CGImage()->width(), row.pictureWidth);
            EXPECT_EQ(picture->CGImage()->height(), row.pictureHeight);
        }
    }
    // The rows whose script fails after "shot first" point --shots at the home folder, so a
    // first.png there would mean a step ran before the check.
    EXPECT_FALSE(fs::exists(home.file("first.png")));
}
