#include "system/Keychain.h"
#include "foundation/Array.h"
#include "foundation/Data.h"
#include "foundation/Dictionary.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "foundation/Number.h"
#include "foundation/Sandbox.h"
#include "foundation/String.h"
#include "testing/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using ns::Data;
using ns::Dictionary;
using ns::Number;
using ns::String;

ns::Ref<Dictionary> item(const char* service, const char* account, const char* secret = nullptr)
{
    auto query = ns::MutableDictionary::make();
    query->setObject(String::make(sec::kSecClassGenericPassword), sec::kSecClass);
    if (service)
        query->setObject(String::make(service), sec::kSecAttrService);
    if (account)
        query->setObject(String::make(account), sec::kSecAttrAccount);
    if (secret)
        query->setObject(Data::withString(secret), sec::kSecValueData);
    return query;
}

ns::Ref<Dictionary> asking(ns::Ref<Dictionary> query, bool data, bool attributes, bool all = false)
{
    auto copy = query->mutableCopy();
    if (data)
        copy->setObject(Number::numberWithBool(true), sec::kSecReturnData);
    if (attributes)
        copy->setObject(Number::numberWithBool(true), sec::kSecReturnAttributes);
    copy->setObject(String::make(all ? sec::kSecMatchLimitAll : sec::kSecMatchLimitOne), sec::kSecMatchLimit);
    return copy;
}

std::string secretOf(const char* service, const char* account)
{
    ns::Id result;
    sec::OSStatus status = sec::itemCopyMatching(*asking(item(service, account), true, false), &result);
    if (status == sec::errSecItemNotFound)
        return "<none>";
    if (status != sec::errSecSuccess)
        return "<status " + std::to_string(status) + ">";
    auto data = ns::cast<Data>(result);
    return data ? std::string(data->view()) : "<not data>";
}

class KeychainTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override { sec::Keychain::setInMemory(GetParam()); }
    void TearDown() override { sec::Keychain::setInMemory(false); }

    testkit::TemporaryHome home;
};

TEST_P(KeychainTest, OperationsAnswerThePlatformsStatuses)
{
    struct Row
    {
        const char* name;
        std::function<sec::OSStatus()> operation;
        sec::OSStatus expected;
    } rows[] = {
        {"add", [] { return sec::itemAdd(*item("twitter", "alice", "s1"), nullptr); }, sec::errSecSuccess},
        {"add another account", [] { return sec::itemAdd(*item("twitter", "bob", "s2"), nullptr); },
         sec::errSecSuccess},
        {"duplicate", [] { return sec::itemAdd(*item("twitter", "alice", "other"), nullptr); },
         sec::errSecDuplicateItem},
        {"missing item",
         [] {
             ns::Id result;
             return sec::itemCopyMatching(*asking(item("twitter", "carol"), true, false), &result);
         },
         sec::errSecItemNotFound},
        {"no class",
         [] {
             auto query = item("twitter", "alice")->mutableCopy();
             query->removeObjectForKey(sec::kSecClass);
             return sec::itemAdd(*query, nullptr);
         },
         sec::errSecParam},
        {"service not text",
         [] {
             auto query = item(nullptr, "alice")->mutableCopy();
             query->setObject(Number::numberWithInt(3), sec::kSecAttrService);
             return sec::itemDelete(*query);
         },
         sec::errSecParam},
        {"update", [] { return sec::itemUpdate(*item("twitter", "alice"), *item(nullptr, nullptr, "s1b")); },
         sec::errSecSuccess},
        {"update missing",
         [] { return sec::itemUpdate(*item("twitter", "carol"), *item(nullptr, nullptr, "x")); },
         sec::errSecItemNotFound},
        {"delete", [] { return sec::itemDelete(*item("twitter", "bob")); }, sec::errSecSuccess},
        {"delete again", [] { return sec::itemDelete(*item("twitter", "bob")); }, sec::errSecItemNotFound},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.operation(), row.expected);
    }
    EXPECT_EQ(secretOf("twitter", "alice"), "s1b");
    EXPECT_EQ(secretOf("twitter", "bob"), "<none>");
}

TEST_P(KeychainTest, CopiesOneOrAllAsDataOrAttributes)
{
    ASSERT_EQ(sec::itemAdd(*item("svc", "a", "one"), nullptr), sec::errSecSuccess);
    ASSERT_EQ(sec::itemAdd(*item("svc", "b", "two"), nullptr), sec::errSecSuccess);
    ASSERT_EQ(sec::itemAdd(*item("elsewhere", "a", "three"), nullptr), sec::errSecSuccess);

    ns::Id result;
    ASSERT_EQ(sec::itemCopyMatching(*asking(item("svc", nullptr), true, false, true), &result),
              sec::errSecSuccess);
    auto all = ns::cast<ns::Array>(result);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->count(), 2u);
    EXPECT_EQ(all->objectAs<Data>(0)->view(), "one");
    EXPECT_EQ(all->objectAs<Data>(1)->view(), "two");

    ASSERT_EQ(sec::itemCopyMatching(*asking(item("svc", "b"), true, true), &result), sec::errSecSuccess);
    auto attributes = ns::cast<Dictionary>(result);
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->stringForKey(sec::kSecAttrService), "svc");
    EXPECT_EQ(attributes->stringForKey(sec::kSecAttrAccount), "b");
    EXPECT_EQ(attributes->objectAs<Data>(sec::kSecValueData)->view(), "two");

    ASSERT_EQ(sec::itemCopyMatching(*asking(item(nullptr, "a"), false, true, true), &result),
              sec::errSecSuccess);
    ASSERT_EQ(ns::cast<ns::Array>(result)->count(), 2u);
    EXPECT_FALSE(ns::cast<ns::Array>(result)->objectAs<Dictionary>(0)->objectForKey(sec::kSecValueData));
}

// One account kept under two services is two items: each operation on one leaves the other as it was.
TEST_P(KeychainTest, TheSameAccountUnderAnotherServiceIsAnotherItem)
{
    struct Row
    {
        const char* name;
        std::function<sec::OSStatus()> operation;
        const char* mailSecret; // the "mail" item's secret afterwards
    } rows[] = {
        {"update", [] { return sec::itemUpdate(*item("mail", "alice"), *item(nullptr, nullptr, "changed")); },
         "changed"},
        {"delete", [] { return sec::itemDelete(*item("mail", "alice")); }, "<none>"},
        {"copy one",
         [] {
             ns::Id result;
             sec::OSStatus status =
                 sec::itemCopyMatching(*asking(item("mail", "alice"), true, true), &result);
             // The one item found is the mail item, with its own data.
             auto attributes = ns::cast<Dictionary>(result);
             auto data = attributes ? attributes->objectAs<Data>(sec::kSecValueData) : nullptr;
             if (!data || data->view() != "for mail" ||
                 attributes->stringForKey(sec::kSecAttrService) != "mail")
                 return sec::errSecParam;
             return status;
         },
         "for mail"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The other service's item is added first, so a look-up that ignores the service meets it first.
        ASSERT_EQ(sec::itemAdd(*item("chat", "alice", "for chat"), nullptr), sec::errSecSuccess);
        ASSERT_EQ(sec::itemAdd(*item("mail", "alice", "for mail"), nullptr), sec::errSecSuccess);
        EXPECT_EQ(row.operation(), sec::errSecSuccess);
        EXPECT_EQ(secretOf("mail", "alice"), row.mailSecret);
        EXPECT_EQ(secretOf("chat", "alice"), "for chat");
        // And the other way round: the chat item answers for itself only.
        EXPECT_EQ(sec::itemDelete(*item("chat", "alice")), sec::errSecSuccess);
        EXPECT_EQ(secretOf("chat", "alice"), "<none>");
        EXPECT_EQ(secretOf("mail", "alice"), row.mailSecret);
        sec::itemDelete(*item("mail", "alice"));
    }
}

TEST_P(KeychainTest, ForcedFailureAnswersOnce)
{
    sec::Keychain::failNextWith(-25308);
    EXPECT_EQ(sec::itemAdd(*item("s", "a", "x"), nullptr), -25308);
    EXPECT_EQ(sec::itemAdd(*item("s", "a", "x"), nullptr), sec::errSecSuccess);
}

INSTANTIATE_TEST_SUITE_P(Stores, KeychainTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Memory" : "File";
                         });

TEST(Keychain, FileIsPrivateAndSurvivesARestart)
{
    testkit::TemporaryHome home;
    // The folder exists already, open to everyone, as the device's layout made it.
    std::string folder = home.path() + "/Library/Keychains";
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    sec::Keychain::setInMemory(false);
    ASSERT_EQ(sec::itemAdd(*item("svc", "me", "kept"), nullptr), sec::errSecSuccess);
    struct stat info
    {
    };
    ASSERT_EQ(stat(sec::Keychain::path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(sec::Keychain::path(), home.path() + "/Library/Keychains/keychain.sqlite");
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A restart (switching stores away and back opens the file anew), after someone opened the folder up:
    // the file is kept, and the folder made private again.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    sec::Keychain::setInMemory(true);
    EXPECT_EQ(secretOf("svc", "me"), "<none>");
    sec::Keychain::setInMemory(false);
    EXPECT_EQ(secretOf("svc", "me"), "kept");
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// What another process writes into the file is what the next read finds, however often the item was read
// before: a separate connection to the file changes it here as another process would.
TEST(Keychain, AChangeFromAnotherProcessIsReadAtOnce)
{
    testkit::TemporaryHome home;
    sec::Keychain::setInMemory(false);
    ASSERT_EQ(sec::itemAdd(*item("svc", "me", "first"), nullptr), sec::errSecSuccess);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(sec::Keychain::path().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    struct Row
    {
        const char* change;
        std::string me, you;
    };
    const Row rows[] = {
        {"UPDATE items SET data = CAST('second' AS BLOB) WHERE account = 'me'", "second", "<none>"},
        {"INSERT INTO items VALUES ('svc', 'you', CAST('third' AS BLOB), 0, 0)", "second", "third"},
        {"DELETE FROM items WHERE account = 'me'", "<none>", "third"},
        {"UPDATE items SET account = 'me' WHERE account = 'you'", "third", "<none>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.change);
        for (int i = 0; i < 3; ++i) { // read, and read again from what was kept
            secretOf("svc", "me");
            secretOf("svc", "you");
        }
        ASSERT_EQ(sqlite3_exec(other, row.change, nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_EQ(secretOf("svc", "me"), row.me);
        EXPECT_EQ(secretOf("svc", "you"), row.you);
    }
    sqlite3_close(other);
}

// A file that is not a keychain is set aside under a name of its own, never over an earlier one, and a new
// keychain takes its place at once.
TEST(Keychain, ADamagedFileIsSetAsideAndANewOneMade)
{
    testkit::TemporaryHome home;
    sec::Keychain::setInMemory(false);
    std::string folder = home.path() + "/Library/Keychains";
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(ns::FileManager::writeAtomically(sec::Keychain::path(),
                                                     std::string(4096, static_cast<char>('A' + round))));
        sec::Keychain::setInMemory(false); // opened anew, as after a restart
        EXPECT_EQ(secretOf("svc", "me"), "<none>");
        EXPECT_EQ(sec::itemAdd(*item("svc", "me", "kept"), nullptr), sec::errSecSuccess);
        EXPECT_EQ(secretOf("svc", "me"), "kept");
        // Each damaged file under its own name, as it was.
        for (int kept = 1; kept <= round; ++kept) {
            std::string name = kept == 1 ? "/keychain.damaged.sqlite"
                                         : "/keychain.damaged-" + std::to_string(kept) + ".sqlite";
            auto bytes = ns::FileManager::contentsAtPath(folder + name);
            ASSERT_TRUE(bytes) << name;
            EXPECT_EQ(std::string(bytes->view()), std::string(4096, static_cast<char>('A' + kept)));
        }
    }
}

// SQLite keeps paths of at most 512 bytes; a home whose keychain path is longer still keeps its items.
TEST(Keychain, AHomeWithALongPathKeepsItsItems)
{
    testkit::TemporaryHome home;
    std::string deep = home.path();
    while (deep.size() < 600)
        deep += "/" + std::string(60, 'd');
    ASSERT_TRUE(ns::FileManager::createDirectoryAtPath(deep, true));
    ns::Sandbox::setHome(deep);
    sec::Keychain::setInMemory(false);
    EXPECT_EQ(sec::itemAdd(*item("svc", "me", "kept"), nullptr), sec::errSecSuccess);
    sec::Keychain::setInMemory(false);
    EXPECT_EQ(secretOf("svc", "me"), "kept");
    struct stat info
    {
    };
    ASSERT_EQ(stat(sec::Keychain::path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ns::Sandbox::setHome(home.path());
}

// A keychain made as another process makes it: a file of its own at the path, holding one item.
void writeKeychain(const std::string& path, const char* service, const char* account, const char* secret)
{
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    std::string sql = "CREATE TABLE items (service TEXT NOT NULL, account TEXT NOT NULL, data BLOB NOT NULL,"
                      " created REAL NOT NULL, modified REAL NOT NULL, PRIMARY KEY (service, account));"
                      " INSERT INTO items VALUES ('";
    sql += std::string(service) + "', '" + account + "', CAST('" + secret + "' AS BLOB), 0, 0)";
    EXPECT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(other);
    sqlite3_close(other);
}

std::string contentsOf(const std::string& path)
{
    auto data = ns::FileManager::contentsAtPath(path);
    return data ? std::string(data->view()) : "<none>";
}

mode_t modeOf(const std::string& path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

bool isLink(const std::string& path)
{
    struct stat info
    {
    };
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// A link where the keychain file should be is moved aside as the link it is, and a new keychain made; what
// it points to, outside the keychain's folder, is never opened, made, or given other rights. A file that
// has another name (a hard link) is moved aside alike, its rights, which the other name shares, untouched.
TEST(Keychain, ALinkInTheFilesPlaceIsSetAsideAndItsTargetLeftAlone)
{
    struct Row
    {
        const char* name;
        bool targetExists;
        bool targetIsKeychain;
        bool hard = false;
    };
    const Row rows[] = {
        {"a link to another keychain", true, true},
        {"a link to some file", true, false},
        {"a link to nothing", false, false},
        {"a hard link to another keychain", true, true, true},
        {"a hard link to some file", true, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testkit::TemporaryHome home;
        std::string folder = home.path() + "/Library/Keychains";
        ASSERT_TRUE(ns::FileManager::createDirectoryAtPath(folder, true));
        std::string target = home.path() + "/elsewhere.db";
        if (row.targetIsKeychain) {
            writeKeychain(target, "svc", "me", "not yours");
        } else if (row.targetExists) {
            ASSERT_TRUE(ns::FileManager::writeAtomically(target, std::string("a file of its own")));
        }
        if (row.targetExists) {
            ASSERT_EQ(chmod(target.c_str(), 0644), 0);
        }
        std::string before = contentsOf(target);
        if (row.hard) {
            ASSERT_EQ(link(target.c_str(), sec::Keychain::path().c_str()), 0);
        } else {
            ASSERT_EQ(symlink(target.c_str(), sec::Keychain::path().c_str()), 0);
        }

        ns::LogCapture log;
        sec::Keychain::setInMemory(false); // opened anew, as at a start
        EXPECT_EQ(secretOf("svc", "me"), "<none>");
        EXPECT_EQ(sec::itemAdd(*item("svc", "me", "kept"), nullptr), sec::errSecSuccess);
        EXPECT_EQ(secretOf("svc", "me"), "kept");

        EXPECT_EQ(contentsOf(target), before);
        EXPECT_EQ(modeOf(target), row.targetExists ? 0644u : 0u);
        EXPECT_FALSE(isLink(sec::Keychain::path()));
        EXPECT_EQ(modeOf(sec::Keychain::path()), 0600u);
        std::string aside = folder + "/keychain.damaged.sqlite";
        EXPECT_EQ(isLink(aside), !row.hard);
        EXPECT_EQ(contentsOf(aside), before);
        EXPECT_TRUE(log.contains("The keychain " +
                                 std::string(row.hard ? "had another name (a hard link)" : "was a link") +
                                 "; it was set aside as " + aside));
    }
}

// A keychain folder that is a link is not used at all: nothing is made in or changed at what it points to.
TEST(Keychain, AFolderThatIsALinkIsRefused)
{
    testkit::TemporaryHome home;
    std::string elsewhere = home.path() + "/elsewhere";
    ASSERT_TRUE(ns::FileManager::createDirectoryAtPath(elsewhere, true));
    ASSERT_EQ(chmod(elsewhere.c_str(), 0755), 0);
    std::string folder = home.path() + "/Library/Keychains";
    rmdir(folder.c_str());
    ASSERT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0);

    ns::LogCapture log;
    sec::Keychain::setInMemory(false);
    EXPECT_EQ(sec::itemAdd(*item("svc", "me", "kept"), nullptr), sec::errSecIO);
    EXPECT_EQ(secretOf("svc", "me"), "<status -36>");
    EXPECT_EQ(modeOf(elsewhere), 0755u);
    EXPECT_EQ(access((elsewhere + "/keychain.sqlite").c_str(), F_OK), -1);
    EXPECT_TRUE(isLink(folder));
    EXPECT_TRUE(log.contains("cannot be used (its folder is a link or not a folder)"));
}

// Another process renames a restored keychain over the file, or deletes it (and may make a new one): the
// next operation reads and writes the file that is there now, however often the old one was read.
TEST(Keychain, AFileReplacedOrDeletedByAnotherProcessIsOpenedAnew)
{
    struct Row
    {
        const char* name;
        bool restore;   // a keychain holding "restored" is renamed over the file
        bool makeAnew;  // after a delete, another process makes an empty keychain
        std::string me; // what reading the item finds afterwards
    };
    const Row rows[] = {
        {"renamed over", true, false, "restored"},
        {"deleted", false, false, "<none>"},
        {"deleted and made anew", false, true, "<none>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testkit::TemporaryHome home;
        sec::Keychain::setInMemory(false);
        std::string path = sec::Keychain::path();
        ASSERT_EQ(sec::itemAdd(*item("svc", "me", "old"), nullptr), sec::errSecSuccess);
        for (int i = 0; i < 3; ++i) // read, and read again from what was kept
            ASSERT_EQ(secretOf("svc", "me"), "old");
        if (row.restore) {
            std::string restored = home.path() + "/Library/Keychains/restore.sqlite";
            writeKeychain(restored, "svc", "me", "restored");
            ASSERT_EQ(std::rename(restored.c_str(), path.c_str()), 0);
        } else {
            ASSERT_EQ(unlink(path.c_str()), 0);
            if (row.makeAnew)
                writeKeychain(path, "svc", "other", "another process");
        }
        EXPECT_EQ(secretOf("svc", "me"), row.me);
        // What is written now reaches the file at the path, as another process reads it.
        ASSERT_EQ(sec::itemAdd(*item("svc", "you", "new"), nullptr), sec::errSecSuccess);
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* select = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT CAST(data AS TEXT) FROM items WHERE account = 'you'", -1,
                                     &select, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(select), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)), "new");
        sqlite3_finalize(select);
        sqlite3_close(other);
    }
}

// A keychain that is there but cannot be used is left as it is: every operation answers an I/O error (not
// "no such item", which would read as signed out), and the log says why once. `opened`: as at a start,
// rather than later in the run of the steps before.
void expectUnusable(const std::string& why, bool opened = true)
{
    std::string path = sec::Keychain::path();
    struct stat before
    {
    };
    ASSERT_EQ(lstat(path.c_str(), &before), 0);
    std::string contents = S_ISREG(before.st_mode) ? contentsOf(path) : "";
    ns::LogCapture log;
    if (opened)
        sec::Keychain::setInMemory(false);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(secretOf("svc", "me"), "<status -36>");
        EXPECT_EQ(sec::itemAdd(*item("svc", "me", "new"), nullptr), sec::errSecIO);
        EXPECT_EQ(sec::itemDelete(*item("svc", "me")), sec::errSecIO);
    }
    struct stat after
    {
    };
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (S_ISREG(before.st_mode)) {
        EXPECT_EQ(contentsOf(path), contents);
    }
    EXPECT_EQ(access((path + "-journal").c_str(), F_OK), -1);
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines.back());
    EXPECT_EQ(lines[0], "The keychain " + path + " cannot be used (" + why + "); it is left as it is");
}

// Each failure is said once; another one later in the run, of another kind or after the keychain was
// used again, is said once too.
TEST(Keychain, AKeychainThatCannotBeUsedIsLeftAsItIsAndSaidOnce)
{
    using Make = std::function<void(const std::string& path)>;
    struct Step
    {
        Make make;       // puts something in the keychain's place, over what the step before left
        const char* why; // nothing: the keychain can be used
    };
    struct Row
    {
        const char* name;
        std::vector<Step> steps;
    };
    const Make folder = [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); };
    const Make pipe = [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); };
    const Make otherShape = [](const std::string& path) {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
        EXPECT_EQ(
            sqlite3_exec(other, "CREATE TABLE items (name TEXT, secret BLOB)", nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(other);
        ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    };
    // What the step before left goes first.
    auto over = [](Make make) {
        return [make](const std::string& path) {
            std::filesystem::remove_all(path);
            std::filesystem::remove(path + "-journal");
            make(path);
        };
    };
    const Make nothing = [](const std::string&) {};
    const char* const directory = "Is a directory";
    const Row rows[] = {
        {"a folder", {{folder, directory}}},
        {"a table of another shape", {{otherShape, "no such column: service"}}},
        {"a pipe", {{pipe, "it is not a file"}}},
        {"a folder, then a pipe", {{folder, directory}, {over(pipe), "it is not a file"}}},
        {"a folder, a keychain, then a folder again",
         {{folder, directory}, {over(nothing), nullptr}, {over(folder), directory}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testkit::TemporaryHome home;
        ASSERT_TRUE(ns::FileManager::createDirectoryAtPath(home.path() + "/Library/Keychains", true));
        for (std::size_t i = 0; i < row.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& step = row.steps[i];
            step.make(sec::Keychain::path());
            if (step.why) {
                expectUnusable(step.why, i == 0);
                continue;
            }
            ns::LogCapture log;
            EXPECT_EQ(sec::itemAdd(*item("svc", "me", "kept"), nullptr), sec::errSecSuccess);
            EXPECT_EQ(secretOf("svc", "me"), "kept");
            EXPECT_TRUE(log.lines().empty());
        }
    }
}

// The file's flags, as chattr sets them; false when this filesystem or this user cannot.
bool setFlags(const std::string& path, int flags)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
}

TEST(Keychain, AnImmutableKeychainIsLeftAsItIsAndSaidOnce)
{
    testkit::TemporaryHome home;
    ASSERT_TRUE(ns::FileManager::createDirectoryAtPath(home.path() + "/Library/Keychains", true));
    std::string path = sec::Keychain::path();
    writeKeychain(path, "svc", "me", "kept");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    if (!setFlags(path, FS_IMMUTABLE_FL))
        GTEST_SKIP() << "the file cannot be made immutable here (it needs root and a filesystem with the "
                        "flag): "
                     << std::strerror(errno);
    expectUnusable("Operation not permitted");
    EXPECT_TRUE(setFlags(path, 0)); // so that the home can go
}

// The items' service and account read as one: pairs whose texts run together alike are still two items,
// however often each was read.
TEST(Keychain, ServicesAndAccountsThatRunTogetherStayApart)
{
    testkit::TemporaryHome home;
    sec::Keychain::setInMemory(false);
    struct Row
    {
        const char* service;
        const char* account;
        const char* secret; // nothing: not stored
    };
    const Row rows[] = {
        {"a:b", "c", "first"}, {"a", "b:c", "second"}, {"ab", "c", nullptr},    {"a", "bc", "fourth"},
        {"1:a", "b", "fifth"}, {"1", ":ab", nullptr},  {"", "1:ab", "seventh"},
    };
    for (const auto& row : rows)
        if (row.secret) {
            ASSERT_EQ(sec::itemAdd(*item(row.service, row.account, row.secret), nullptr), sec::errSecSuccess);
        }
    for (int pass = 0; pass < 2; ++pass) // read, then from what was kept
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.service) + " / " + row.account);
            EXPECT_EQ(secretOf(row.service, row.account), row.secret ? row.secret : "<none>");
        }
}

} // namespace
