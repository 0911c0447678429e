#include "foundation/Array.h"
#include "foundation/Data.h"
#include "foundation/Dictionary.h"
#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "foundation/Number.h"
#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "foundation/Sandbox.h"
#include "foundation/String.h"
#include "foundation/URL.h"
#include "graphics/BitmapContext.h"
#include "sharing/core/SHK.h"
#include "sharing/core/SHKOfflineQueueJournal.h"
#include "sharing/sharer/SHKOfflineSharer.h"
#include "sharing/sharer/SHKSharer.h"
#include "sharing/support/SharerFixture.h"
#include "sharing/support/TestSharer.h"
#include "testing/BoundedChild.h"
#include "uikit/AlertView.h"
#include "uikit/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {

// Lines shaped like headers, at least `size` bytes of them, each framing all that follows it up to the
// last line feed: a search after damage that hashed what each frames would hash up to all of them per line.
std::string headersFramingOneBody(std::size_t size)
{
    std::string body(16, 'x');
    std::vector<std::string> headers; // built from the end
    std::size_t framed = body.size();
    while (framed < size) {
        headers.push_back("+ " + std::to_string(framed) + " 0000000000000000\n");
        framed += headers.back().size();
    }
    std::string lines;
    for (auto header = headers.rbegin(); header != headers.rend(); ++header)
        lines += *header;
    return lines + body + "\n";
}

class OfflineQueue : public SharerFixture
{
protected:
    OfflineQueue() { SHK::setAuthValue("bob", "username", "TestSharer"); }
    ~OfflineQueue() override { waitForResends(); }

    std::string folder() { return ns::Sandbox::cachesPath() + "/SHK"; }
    std::string listPath() { return folder() + "/SHKOfflineQueue.plist"; }
    std::string journalPath() { return folder() + "/SHKOfflineQueue.journal"; }

    // The queue's files as they are on disk, by name (the lock file and temporary files aside).
    std::map<std::string, std::string> onDisk()
    {
        std::map<std::string, std::string> files;
        auto names = ns::FileManager::contentsOfDirectoryAtPath(folder());
        for (const auto& name : names ? *names : std::vector<std::string>{})
            if (name != "SHKOfflineQueue.lock" && !ns::FileManager::isTemporaryFileName(name))
                files[name] = ns::FileManager::stringWithContentsOfFile(folder() + "/" + name).value_or("?");
        return files;
    }
    std::vector<std::string> uids()
    {
        std::vector<std::string> all;
        for (size_t i = 0; i < list()->count(); ++i)
            all.push_back(uidAt(i));
        return all;
    }

    ns::Ref<ns::MutableArray> list()
    {
        auto list = SHK::getOfflineQueueList();
        return list ? list : ns::MutableArray::make();
    }
    std::string uidAt(size_t index) { return *list()->objectAs<ns::Dictionary>(index)->stringForKey("uid"); }

    // Shares the item with a TestSharer while the device is offline.
    bool queue(const ns::Ref<SHKItem>& item)
    {
        net::Reachability::setNetworkOn(false);
        auto sharer = TestSharer::create();
        sharer->setQuiet(true);
        sharer->setItem(item);
        bool queued = sharer->tryToSend();
        net::Reachability::setNetworkOn(true);
        return queued;
    }

    // Runs the main loop (where each resend does its sharer work) until the resends have ended.
    void waitForResends()
    {
        auto queue = SHK::currentHelper()->offlineQueue();
        if (!queue)
            return;
        ASSERT_TRUE(ns::RunLoop::main().runUntil([queue] { return queue->operationCount() == 0; }, 20));
        settle();
    }

    void flush()
    {
        SHK::flushOfflineQueue();
        waitForResends();
    }

    static ns::Ref<ui::Image> picture()
    {
        auto context =
            cg::BitmapContext::create(4, 3, 8, 0, cg::ColorSpace::RGB, cg::AlphaInfo::NoneSkipFirst);
        return ui::Image::imageWithCGImage(context->makeImage());
    }

    static ns::Ref<ns::Dictionary> entry(const char* sharer, const char* uid, const std::string& text = "hi")
    {
        return ns::Dictionary::withStrings({{"item", SHKItem::text(text)->dictionaryRepresentation()},
                                            {"sharer", ns::String::make(sharer)},
                                            {"uid", ns::String::make(uid)}});
    }
};

TEST_F(OfflineQueue, NothingIsQueuedWhenOfflineSharingIsNotAllowed)
{
    configure("allowOffline", ns::Number::numberWithBool(false));
    EXPECT_FALSE(SHK::addToOfflineQueue(SHKItem::text("hi"), "TestSharer"));
    EXPECT_FALSE(ns::FileManager::fileExistsAtPath(listPath()));
}

TEST_F(OfflineQueue, EachShareIsAnEntryWithADataFileForImagesAndFiles)
{
    auto file = SHKItem::file(ns::Data::withString("file bytes"), "a.txt", "text/plain", "A file");
    ASSERT_TRUE(queue(SHKItem::URL(ns::URL::withString("http://example.com/"), "A page")));
    ASSERT_TRUE(queue(SHKItem::text("hello")));
    ASSERT_TRUE(queue(SHKItem::image(picture(), "A picture")));
    ASSERT_TRUE(queue(file));

    auto entries = list();
    ASSERT_EQ(entries->count(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        auto entry = entries->objectAs<ns::Dictionary>(i);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->stringForKey("sharer"), "TestSharer");
        EXPECT_TRUE(entry->objectAs<ns::Dictionary>("item"));
        std::string prefix = "TestSharer-" + std::to_string(i + 1) + "-1300000000-";
        EXPECT_EQ(uidAt(i).substr(0, prefix.size()), prefix);
    }
    EXPECT_FALSE(ns::FileManager::fileExistsAtPath(folder() + "/" + uidAt(0)));
    EXPECT_FALSE(ns::FileManager::fileExistsAtPath(folder() + "/" + uidAt(1)));
    auto jpeg = ns::FileManager::contentsAtPath(folder() + "/" + uidAt(2));
    ASSERT_TRUE(jpeg);
    ASSERT_GE(jpeg->length(), 2u);
    EXPECT_EQ(jpeg->bytes()[0], 0xFF); // a JPEG's start-of-image mark
    EXPECT_EQ(jpeg->bytes()[1], 0xD8);
    auto bytes = ns::FileManager::contentsAtPath(folder() + "/" + uidAt(3));
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->isEqual(*ns::Data::withString("file bytes")));
}

// The queue holds the user's shares: its files are the user's alone, in a folder of the user's alone.
TEST_F(OfflineQueue, TheQueuesFilesAreTheUsersAlone)
{
    ASSERT_TRUE(queue(SHKItem::image(picture(), "A picture")));
    ASSERT_TRUE(queue(SHKItem::file(ns::Data::withString("file bytes"), "a.txt", "text/plain", "A file")));
    auto entries = list();
    entries->addObject(entry("SHKNoSuchSharer", "a"));
    ASSERT_TRUE(SHK::saveOfflineQueueList(entries));
    flush(); // sets the entry that cannot be replayed aside
    EXPECT_TRUE(ns::FileManager::fileExistsAtPath(folder() + "/SHKOfflineQueue.setaside.plist"));
    ASSERT_TRUE(queue(SHKItem::image(picture(), "Another picture")));
    ASSERT_TRUE(SHK::saveOfflineQueueList(list()));

    auto names = ns::FileManager::contentsOfDirectoryAtPath(folder());
    ASSERT_TRUE(names);
    EXPECT_GE(names->size(), 4u); // the list, the set-aside entries, a data file, the journal
    for (const auto& name : *names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ns::FileManager::attributesOfItemAtPath(folder() + "/" + name)->mode, 0600u);
    }
    EXPECT_EQ(ns::FileManager::attributesOfItemAtPath(folder())->mode, 0700u);
}

// A data file that is not what the queue wrote there is set aside whole, and the share goes with what its
// entry holds, as it does when the file is missing.
TEST_F(OfflineQueue, AnUnreadableDataFileIsSetAsideAndTheShareStillGoes)
{
    ns::LogCapture log;
    ASSERT_TRUE(queue(SHKItem::file(ns::Data::withString("file bytes"), "a.txt", "text/plain", "A file")));
    std::string data = folder() + "/" + uidAt(0);
    ASSERT_TRUE(ns::FileManager::removeItemAtPath(data));
    ASSERT_EQ(::mkfifo(data.c_str(), 0600), 0);
    flush();
    EXPECT_EQ(TestSharer::sentItems().size(), 1u);
    EXPECT_EQ(list()->count(), 0u);
    EXPECT_EQ(std::filesystem::symlink_status(data + ".damaged").type(), std::filesystem::file_type::fifo);
    EXPECT_TRUE(log.contains("it is a pipe, not a file"));
}

TEST_F(OfflineQueue, TwoSharesInOneSecondGetDistinctUids)
{
    ASSERT_TRUE(queue(SHKItem::text("one")));
    ASSERT_TRUE(queue(SHKItem::text("two")));
    ASSERT_EQ(list()->count(), 2u);
    EXPECT_NE(uidAt(0), uidAt(1));
    EXPECT_EQ(uidAt(0).substr(0, 24), uidAt(1).substr(0, 24)); // same sharer, type and second
}

TEST_F(OfflineQueue, WithTheNetworkBackTheFlushResendsAndRemovesEachShare)
{
    ASSERT_TRUE(queue(SHKItem::file(ns::Data::withString("file bytes"), "a.txt", "text/plain", "A file")));
    ASSERT_TRUE(queue(SHKItem::image(picture(), "A picture")));
    std::string fileUid = uidAt(0);
    std::string imageUid = uidAt(1);
    ASSERT_TRUE(ns::FileManager::fileExistsAtPath(folder() + "/" + fileUid));
    ASSERT_TRUE(ns::FileManager::fileExistsAtPath(folder() + "/" + imageUid));

    flush();
    auto& sent = TestSharer::sentItems();
    ASSERT_EQ(sent.size(), 2u);
    // The queue runs its resends side by side: find each by its type.
    for (const auto& item : sent) {
        ASSERT_TRUE(item);
        if (item->shareType() == SHKShareTypeFile) {
            ASSERT_TRUE(item->data());
            EXPECT_TRUE(item->data()->isEqual(*ns::Data::withString("file bytes")));
            EXPECT_EQ(item->filename(), "a.txt");
        } else {
            EXPECT_EQ(item->shareType(), SHKShareTypeImage);
            ASSERT_TRUE(item->image());
            EXPECT_EQ(item->image()->size().width, 4);
        }
    }
    EXPECT_EQ(list()->count(), 0u);
    EXPECT_FALSE(ns::FileManager::fileExistsAtPath(folder() + "/" + fileUid));
    EXPECT_FALSE(ns::FileManager::fileExistsAtPath(folder() + "/" + imageUid));
    EXPECT_TRUE(ui::AlertView::shownAlerts().empty()); // quiet
}

TEST_F(OfflineQueue, AResendThatDoesNotFinishStaysQueuedWithItsDataFile)
{
    using Outcome = TestSharer::Outcome;
    struct Row
    {
        const char* name;
        Outcome outcome;
        bool authorised;
        bool offlineAgain; // the network goes between the flush and the resend
        int sends;
    };
    const Row rows[] = {
        {"fails", Outcome::Fail, true, false, 1},
        {"asks for a new login", Outcome::Relogin, true, false, 1},
        {"does not start", Outcome::Refuse, true, false, 1},
        {"no longer authorised", Outcome::Finish, false, false, 0},
        {"offline again", Outcome::Finish, true, true, 0},
    };
    ASSERT_TRUE(queue(SHKItem::file(ns::Data::withString("file bytes"), "a.txt", "text/plain", "A file")));
    std::string uid = uidAt(0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestSharer::sentItems().clear();
        TestSharer::answers().outcome = row.outcome;
        if (!row.authorised)
            SHK::logoutOfService("TestSharer");
        SHK::flushOfflineQueue();
        if (row.offlineAgain)
            net::Reachability::setNetworkOn(false);
        waitForResends();
        net::Reachability::setNetworkOn(true);
        SHK::setAuthValue("bob", "username", "TestSharer");

        EXPECT_EQ(TestSharer::sentItems().size(), size_t(row.sends));
        ASSERT_EQ(list()->count(), 1u);
        EXPECT_EQ(uidAt(0), uid);
        EXPECT_TRUE(ns::FileManager::fileExistsAtPath(folder() + "/" + uid));
        EXPECT_FALSE(SHK::currentHelper()->isOfflineShareInFlight(uid));
    }
    // And it goes once a resend finishes.
    TestSharer::answers().outcome = Outcome::Finish;
    flush();
    EXPECT_EQ(list()->count(), 0u);
    EXPECT_FALSE(ns::FileManager::fileExistsAtPath(folder() + "/" + uid));
}

TEST_F(OfflineQueue, AFlushWithoutConnectionLeavesTheListUntouched)
{
    ASSERT_TRUE(queue(SHKItem::text("hello")));
    auto before = onDisk();
    net::Reachability::setNetworkOn(false);
    SHK::flushOfflineQueue();
    EXPECT_EQ(SHK::currentHelper()->offlineQueue(), nullptr);
    EXPECT_EQ(onDisk(), before);
}

TEST_F(OfflineQueue, AShareUnderWayIsNotStartedTwice)
{
    TestSharer::answers().outcome = TestSharer::Outcome::Finish;
    ASSERT_TRUE(queue(SHKItem::text("hello")));
    SHK::flushOfflineQueue();
    SHK::flushOfflineQueue(); // the first resend has not reached the main thread yet
    waitForResends();
    EXPECT_EQ(TestSharer::sentItems().size(), 1u);
    EXPECT_EQ(list()->count(), 0u);
}

TEST_F(OfflineQueue, AnUnreadableListIsSetAsideNeverRunAndNeverOverwritten)
{
    ns::LogCapture log;
    SHK::offlineQueuePath();
    ASSERT_TRUE(ns::FileManager::writeAtomically(listPath(), std::string_view("not a property list")));
    flush();
    EXPECT_TRUE(TestSharer::sentItems().empty());
    EXPECT_FALSE(ns::FileManager::fileExistsAtPath(listPath()));
    EXPECT_EQ(ns::FileManager::stringWithContentsOfFile(folder() + "/SHKOfflineQueue.corrupt.plist"),
              "not a property list");
    EXPECT_TRUE(log.contains("set aside"));

    // Nor is anything in the list's place that the queue did not write there read, waited on or cut.
    namespace fs = std::filesystem;
    struct Row
    {
        const char* name;
        std::function<void()> make;
        fs::file_type kept;
        const char* says;
    } rows[] = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(listPath().c_str(), 0600), 0); }, fs::file_type::fifo,
         "it is a pipe, not a file"},
        {"a link to a device", [&] { fs::create_symlink("/dev/zero", listPath()); }, fs::file_type::symlink,
         "it is a link, which is not followed"},
        {"a link to nothing", [&] { fs::create_symlink(folder() + "/gone", listPath()); },
         fs::file_type::symlink, "it is a link, which is not followed"},
    };
    int number = 1;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string aside = folder() + "/SHKOfflineQueue.corrupt-" + std::to_string(++number) + ".plist";
        row.make();
        flush();
        EXPECT_TRUE(TestSharer::sentItems().empty());
        EXPECT_FALSE(ns::FileManager::itemExistsAtPath(listPath()));
        EXPECT_EQ(fs::symlink_status(aside).type(), row.kept);
        EXPECT_TRUE(log.contains(row.says));
    }
    for (int n = 2; n <= number; ++n)
        ns::FileManager::removeItemAtPath(folder() + "/SHKOfflineQueue.corrupt-" + std::to_string(n) +
                                          ".plist");

    // Adding beside another unreadable list keeps that one too.
    ASSERT_TRUE(ns::FileManager::writeAtomically(listPath(), std::string_view("<plist><dict>")));
    ASSERT_TRUE(queue(SHKItem::text("hello")));
    EXPECT_EQ(list()->count(), 1u);
    EXPECT_EQ(ns::FileManager::stringWithContentsOfFile(folder() + "/SHKOfflineQueue.corrupt-2.plist"),
              "<plist><dict>");
}

TEST_F(OfflineQueue, EntriesThatCannotBeReplayedAreSetAsideAndTheRestRuns)
{
    ns::LogCapture log;
    std::string outside = home.file("Documents/keep.txt");
    ASSERT_TRUE(ns::FileManager::writeAtomically(outside, std::string_view("mine")));
    rt::ClassRegistry::shared().registerClass<ns::String>("NotASharer");
    auto entries = ns::MutableArray::make();
    entries->addObject(entry("SHKNoSuchSharer", "a"));
    entries->addObject(entry("NotASharer", "b"));
    entries->addObject(entry("TestSharer", "../../../Documents/keep.txt"));
    entries->addObject(entry("TestSharer", "SHKOfflineQueue.plist"));
    entries->addObject(ns::String::make("not an entry"));
    entries->addObject(entry("TestSharer", "good"));
    ASSERT_TRUE(SHK::saveOfflineQueueList(entries));

    flush();
    ASSERT_EQ(TestSharer::sentItems().size(), 1u);
    EXPECT_EQ(TestSharer::sentItems()[0]->text(), "hi");
    EXPECT_EQ(list()->count(), 0u);
    EXPECT_EQ(ns::FileManager::stringWithContentsOfFile(outside), "mine");
    auto setAside = ns::cast<ns::Array>(
        ns::PropertyList::propertyListWithContentsOfFile(folder() + "/SHKOfflineQueue.setaside.plist"));
    ASSERT_TRUE(setAside);
    EXPECT_EQ(setAside->count(), 5u);
    EXPECT_TRUE(log.contains("cannot be replayed"));
    rt::ClassRegistry::shared().unregisterClass("NotASharer");
}

TEST_F(OfflineQueue, AQueueThatCannotBeWrittenIsNotReportedAsQueued)
{
    // The queue's folder is taken by a file: nothing can be written there.
    ASSERT_TRUE(ns::FileManager::writeAtomically(folder(), std::string_view("in the way")));
    EXPECT_FALSE(SHK::addToOfflineQueue(SHKItem::text("hello"), "TestSharer"));
    EXPECT_FALSE(
        SHK::addToOfflineQueue(SHKItem::file(ns::Data::withString("x"), "a", "b", "c"), "TestSharer"));

    // A sharer tells the user that the share needs the network after all.
    net::Reachability::setNetworkOn(false);
    auto sharer = TestSharer::create();
    sharer->setItem(SHKItem::text("hello"));
    EXPECT_TRUE(sharer->tryToSend());
    auto alerts = ui::AlertView::shownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "Offline");
    alerts[0]->dismissWithClickedButtonIndex(0, false);
    sharer->setQuiet(true);
    EXPECT_FALSE(sharer->tryToSend());
    net::Reachability::setNetworkOn(true);
}

// A process killed while it writes, or a write that fails, leaves the queue as it was before the write; a
// share whose record could not be written leaves no file of its own behind.
TEST_F(OfflineQueue, AWriteStoppedHalfwayLeavesThePreviousQueueWhole)
{
    ASSERT_TRUE(queue(SHKItem::text("first")));
    auto before = uids();
    std::string large(256 * 1024, 'x');
    struct Row
    {
        const char* name;
        ns::Ref<SHKItem> item;
        bool refused = false; // the write fails instead of killing the process
    };
    const Row rows[] = {
        {"the list", SHKItem::text(large)},
        {"a data file", SHKItem::file(ns::Data::withString(large), "big", "text/plain", std::nullopt)},
        // Their data files are short, their records (which hold the titles) long.
        {"a picture's record", SHKItem::image(picture(), large), true},
        {"a file's record", SHKItem::file(ns::Data::withString("file bytes"), "a.txt", "text/plain", large),
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto outcome = testkit::BoundedChild::run(
            [&] {
                // Writing past this size kills the process, as a crash or a kill mid-write would, or fails
                // as a full disk would.
                if (row.refused)
                    std::signal(SIGXFSZ, SIG_IGN);
                rlimit size{64 * 1024, 64 * 1024};
                ::setrlimit(RLIMIT_FSIZE, &size);
                return SHK::addToOfflineQueue(row.item, "TestSharer");
            },
            {});
        if (row.refused)
            EXPECT_TRUE(outcome.exited && outcome.status == 1) << outcome.describe();
        else
            EXPECT_EQ(outcome.signal, SIGXFSZ) << outcome.describe();
        EXPECT_EQ(uids(), before);
    }
    // What the killed writes left are temporary files, which the device's start-up removes, and the
    // journal's cut-off record, which is not read but kept aside, beside the list, the journal and the
    // lock. A write that failed leaves nothing: neither the share's data file nor a part of its record.
    auto names = ns::FileManager::contentsOfDirectoryAtPath(folder());
    ASSERT_TRUE(names);
    std::vector<std::string> aside;
    for (const auto& name : *names) {
        if (name.starts_with("SHKOfflineQueue.corrupt"))
            aside.push_back(name);
        else
            EXPECT_TRUE(name == "SHKOfflineQueue.plist" || name == "SHKOfflineQueue.journal" ||
                        name == "SHKOfflineQueue.lock" || ns::FileManager::isTemporaryFileName(name))
                << name;
    }
    EXPECT_EQ(aside, std::vector<std::string>{"SHKOfflineQueue.corrupt.journal"});
    for (const auto& name : aside)
        EXPECT_NE(ns::FileManager::stringWithContentsOfFile(folder() + "/" + name)
                      .value_or("")
                      .find(std::string(64, 'x')),
                  std::string::npos)
            << name;
    // The next share starts a journal of its own.
    ASSERT_TRUE(queue(SHKItem::text("second")));
    EXPECT_EQ(list()->count(), 2u);
    auto journal = ns::FileManager::stringWithContentsOfFile(journalPath()).value_or("");
    EXPECT_LT(journal.size(), 64u * 1024);
    EXPECT_EQ(journal.find(std::string(64, 'x')), std::string::npos);
}

// A list from before the journal is read as it is; the shares queued since follow it, and a whole write
// of the queue puts them all into the list again, which any reader of property lists can read.
TEST_F(OfflineQueue, TheListAndTheJournalMakeOneQueueInOrder)
{
    auto entries = ns::MutableArray::make();
    entries->addObject(entry("TestSharer", "old-1"));
    entries->addObject(entry("TestSharer", "old-2"));
    SHK::offlineQueuePath();
    ASSERT_TRUE(ns::PropertyList::writePropertyList(entries, listPath()));
    ASSERT_TRUE(queue(SHKItem::text("new")));
    std::string added = uidAt(2);
    EXPECT_EQ(uids(), (std::vector<std::string>{"old-1", "old-2", added}));
    auto listBefore = ns::FileManager::stringWithContentsOfFile(listPath());

    ASSERT_TRUE(SHK::removeFromOfflineQueue("old-1"));
    EXPECT_EQ(uids(), (std::vector<std::string>{"old-2", added}));
    EXPECT_EQ(ns::FileManager::stringWithContentsOfFile(listPath()), listBefore); // an add and a removal
                                                                                  // touch only the journal
    // Another process's share shows here too.
    auto outcome = testkit::BoundedChild::run(
        [] { return SHK::addToOfflineQueue(SHKItem::text("b"), "TestSharer"); }, {});
    ASSERT_TRUE(outcome.exited && outcome.status == 0) << outcome.describe();
    ASSERT_EQ(list()->count(), 3u);

    ASSERT_TRUE(SHK::saveOfflineQueueList(list()));
    EXPECT_EQ(ns::FileManager::contentsAtPath(journalPath())->length(), 0u);
    auto written = ns::cast<ns::Array>(ns::PropertyList::propertyListWithContentsOfFile(listPath()));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->count(), 3u);
    EXPECT_EQ(uids()[0], "old-2");
    EXPECT_EQ(uids()[1], added);
}

// What a start finds after a process stopped at one of the journal's crash points, or after a damaged
// record: each share once, none lost, and a damaged record costs at most its own share, whatever follows it
// and whatever its text holds; the next share, queued by another process, is read after them. Only the bytes
// that could not be read are kept aside, under a name no later copy takes, and reading costs no more than
// hashing the journal twice over.
TEST_F(OfflineQueue, AListAndJournalLeftByACrashReadBackAsOneQueue)
{
    enum Kind {
        Whole,
        Damaged,       // the right length, a wrong checksum
        LengthChanged, // a digit of its length changed
        LengthRaised,  // its length one more than its payload's
        LengthPastEnd, // its length beyond the end of the journal
        SpaceChanged,  // the space before its hash changed
        KindChanged,   // the first byte of its header changed
        Cut,           // all but its closing line feed
        CutInHeader,   // the first bytes of its header only
        CutInPayload,  // its header and half its payload
    };
    // Whether a record so damaged is still read: its header is whole and its hash holds over its bytes.
    auto readable = [](Kind kind) {
        return kind == Whole || kind == LengthChanged || kind == LengthRaised || kind == LengthPastEnd ||
               kind == Cut;
    };
    struct Record
    {
        char change; // '+' adds the entry, '-' removes it
        const char* uid;
        Kind kind = Whole;
        std::string text = "hi"; // the entry's share
        bool raw = false;        // its text as a journal held it before its lines were kept from looking
                                 // like headers
    };
    struct Row
    {
        const char* name;
        std::vector<const char*> list;
        std::vector<Record> journal;
        std::vector<std::string> read;
        bool reported; // damage is logged
    };
    // About a megabyte of lines shaped like headers in a share's text.
    const std::string headerLines = headersFramingOneBody(std::size_t(1) << 20);
    const Row rows[] = {
        {"a fold stopped before the journal was emptied",
         {"a", "b", "c"},
         {{'+', "b"}, {'+', "c"}, {'-', "x"}},
         {"a", "b", "c"},
         false},
        {"a save stopped before the journal was emptied",
         {"c"},
         {{'+', "b"}, {'+', "c"}, {'-', "a"}, {'-', "b"}},
         {"c"},
         false},
        {"damaged records amid whole ones",
         {"a", "b"},
         {{'+', "c", Damaged}, {'+', "d"}, {'-', "a", Damaged}, {'-', "b"}},
         {"a", "d"},
         true},
        {"a header's length changed amid whole records",
         {"a"},
         {{'+', "b"}, {'+', "c", LengthChanged}, {'+', "d"}, {'-', "a"}},
         {"b", "c", "d"},
         true},
        {"a header's length raised past the end amid whole records",
         {"a"},
         {{'+', "b"}, {'+', "c", LengthPastEnd}, {'+', "d"}, {'-', "a"}},
         {"b", "c", "d"},
         true},
        {"the last record's length raised by one",
         {"a"},
         {{'+', "b"}, {'+', "c", LengthRaised}},
         {"a", "b", "c"},
         true},
        {"two records in a row with their lengths raised by one",
         {"a"},
         {{'+', "b", LengthRaised}, {'-', "a", LengthRaised}, {'+', "c"}},
         {"b", "c"},
         true},
        {"the last two records' lengths raised by one",
         {"a"},
         {{'+', "b"}, {'+', "c", LengthRaised}, {'+', "d", LengthRaised}},
         {"a", "b", "c", "d"},
         true},
        {"the space before a hash changed amid whole records",
         {"a", "b"},
         {{'+', "c"}, {'-', "b", SpaceChanged}, {'+', "d"}},
         {"a", "b", "c", "d"},
         true},
        {"a share whose text holds lines shaped like headers, its length raised",
         {"a"},
         {{'+', "b", LengthRaised, headerLines, true}, {'+', "c"}, {'+', "d"}},
         {"a", "b", "c", "d"},
         true},
        {"a share whose text holds lines shaped like headers, its header's first byte changed",
         {"a"},
         {{'+', "b", KindChanged, headerLines}, {'+', "c"}, {'+', "d"}},
         {"a", "c", "d"},
         true},
        {"a share whose text holds lines shaped like headers, after a damaged record",
         {"a"},
         {{'+', "b", KindChanged}, {'+', "c", Whole, headerLines}, {'+', "d"}},
         {"a", "c", "d"},
         true},
        {"a record cut before its line feed", {"a"}, {{'+', "b"}, {'+', "c", Cut}}, {"a", "b", "c"}, true},
        {"a record cut inside its header", {"a"}, {{'+', "b"}, {'+', "c", CutInHeader}}, {"a", "b"}, true},
        {"a record cut inside its payload", {"a"}, {{'+', "b"}, {'+', "c", CutInPayload}}, {"a", "b"}, true},
    };
    auto aside = [this](int number) {
        return ns::FileManager::stringWithContentsOfFile(
            folder() + (number == 1 ? "/SHKOfflineQueue.corrupt.journal"
                                    : "/SHKOfflineQueue.corrupt-" + std::to_string(number) + ".journal"));
    };
    std::string home = ns::Sandbox::home();
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        ns::Sandbox::setHome(home + "/row" + std::to_string(i)); // a home no process has read yet
        auto list = ns::MutableArray::make();
        for (const char* uid : row.list)
            list->addObject(entry("TestSharer", uid));
        SHK::offlineQueuePath();
        ASSERT_TRUE(ns::PropertyList::writePropertyList(list, listPath()));
        std::string journal;
        std::string kept; // the bytes of the records that cannot be read
        for (const Record& record : row.journal) {
            std::string payload = record.uid;
            if (record.change == '+') {
                payload = ns::PropertyList::xmlText(entry("TestSharer", record.uid, record.text));
                if (!record.raw)
                    payload = SHKJournalEntryText(payload); // as the queue writes it
            }
            uint64_t hash = 14695981039346656037ull; // FNV-1a
            for (unsigned char c : payload)
                hash = (hash ^ c) * 1099511628211ull;
            if (record.kind == Damaged)
                hash ^= 1;
            std::size_t length = payload.size() + (record.kind == LengthRaised    ? 1
                                                   : record.kind == LengthPastEnd ? 100000
                                                                                  : 0);
            char header[64];
            std::snprintf(header, sizeof header, "%c %zu %016llx\n", record.change, length,
                          static_cast<unsigned long long>(hash));
            std::string text = header + payload + "\n";
            std::size_t lengthEnd = text.find(' ', 2);
            if (record.kind == LengthChanged)
                text[lengthEnd - 1] = text[lengthEnd - 1] == '0' ? '9' : text[lengthEnd - 1] - 1;
            else if (record.kind == SpaceChanged)
                text[lengthEnd] = '0';
            else if (record.kind == KindChanged)
                text[0] = '*';
            else if (record.kind == Cut)
                text.pop_back();
            else if (record.kind == CutInHeader)
                text.resize(lengthEnd + 3);
            else if (record.kind == CutInPayload)
                text.resize(text.size() - payload.size() / 2);
            journal += text;
            if (!readable(record.kind))
                kept += text;
        }
        ASSERT_TRUE(ns::FileManager::writeAtomically(journalPath(), journal));
        // Read at a cost bounded by the journal's length, whatever the shares' texts hold.
        EXPECT_LE(SHKScanJournal(journal).hashed, 2 * journal.size());

        ns::LogCapture log;
        EXPECT_EQ(uids(), row.read);
        EXPECT_EQ(log.contains("damaged"), row.reported);
        // What was read is in the list; what could not be read is kept aside, and nothing more.
        EXPECT_EQ(aside(1).has_value(), !kept.empty());
        EXPECT_TRUE(kept.empty() || aside(1) == kept) << "the copy set aside is not the damage";
        EXPECT_EQ(log.contains("were kept aside as"), !kept.empty());
        // Each share read holds its text as it was given, lines and all.
        auto entries = this->list();
        for (std::size_t e = 0; e < entries->count(); ++e) {
            auto queued = entries->objectAs<ns::Dictionary>(e);
            ASSERT_TRUE(queued);
            auto uid = queued->stringForKey("uid");
            auto record = std::find_if(row.journal.begin(), row.journal.end(),
                                       [&](const Record& r) { return r.change == '+' && uid == r.uid; });
            if (record != row.journal.end()) {
                EXPECT_EQ(SHKItem::itemFromDictionary(*queued->objectAs<ns::Dictionary>("item"))->text(),
                          record->text)
                    << *uid;
            }
        }

        auto outcome = testkit::BoundedChild::run(
            [] { return SHK::addToOfflineQueue(SHKItem::text("next"), "TestSharer"); }, {});
        ASSERT_TRUE(outcome.exited && outcome.status == 0) << outcome.describe();
        auto after = uids();
        bool next = !after.empty() && after.back().starts_with("TestSharer-2-");
        EXPECT_TRUE(next) << "the next share is not last";
        if (next)
            after.pop_back();
        EXPECT_EQ(after, row.read);

        // Every share that could be read is sent.
        SHK::setAuthValue("bob", "username", "TestSharer");
        std::size_t sentBefore = TestSharer::sentItems().size();
        flush();
        EXPECT_EQ(TestSharer::sentItems().size() - sentBefore, row.read.size() + 1);
        EXPECT_TRUE(uids().empty());

        if (!kept.empty()) {
            // The same damage again: the first copy stays as it was, beside the second.
            ASSERT_TRUE(ns::FileManager::writeAtomically(journalPath(), journal));
            uids();
            EXPECT_TRUE(aside(1) == kept && aside(2) == kept) << "a copy set aside was not kept";
        }
    }
    ns::Sandbox::setHome(home);
}

// A pipe, a link or a folder in the journal's place is never waited on nor read through: it is set aside,
// and the list's shares and the next one are the queue.
TEST_F(OfflineQueue, AJournalThatIsNotAFileIsSetAsideAtOnce)
{
    struct Row
    {
        const char* name;
        std::function<bool(const std::string&)> make;
        mode_t type;
    };
    const Row rows[] = {
        {"a pipe", [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }, S_IFIFO},
        {"a link to a device",
         [](const std::string& path) { return ::symlink("/dev/zero", path.c_str()) == 0; }, S_IFLNK},
        {"a folder", [](const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0; }, S_IFDIR},
    };
    std::string home = ns::Sandbox::home();
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        ns::Sandbox::setHome(home + "/special" + std::to_string(i));
        SHK::offlineQueuePath();
        ASSERT_TRUE(
            ns::PropertyList::writePropertyList(ns::Array::make({entry("TestSharer", "a")}), listPath()));
        ASSERT_TRUE(row.make(journalPath()));
        auto outcome = testkit::BoundedChild::run(
            [] { return SHK::addToOfflineQueue(SHKItem::text("next"), "TestSharer"); }, {10, {}, 10});
        ASSERT_TRUE(outcome.exited && outcome.status == 0) << outcome.describe();
        auto after = uids();
        ASSERT_EQ(after.size(), 2u);
        EXPECT_EQ(after[0], "a");
        struct stat aside;
        ASSERT_EQ(::lstat((folder() + "/SHKOfflineQueue.corrupt.journal").c_str(), &aside), 0);
        EXPECT_EQ(aside.st_mode & S_IFMT, row.type);
    }
    ns::Sandbox::setHome(home);
}

// A save writes each entry as it is then, also one that was changed in place since it was last written.
TEST_F(OfflineQueue, ASaveWritesAnEntryChangedSinceTheLastSave)
{
    auto changing = entry("TestSharer", "a")->mutableCopy();
    auto entries = ns::MutableArray::make();
    entries->addObject(changing);
    entries->addObject(entry("TestSharer", "b"));
    ASSERT_TRUE(SHK::saveOfflineQueueList(entries));
    changing->setObject(SHKItem::text("changed")->dictionaryRepresentation(), "item");
    ASSERT_TRUE(SHK::saveOfflineQueueList(entries));

    // What a starting velmo would resend.
    auto written = ns::cast<ns::Array>(ns::PropertyList::propertyListWithContentsOfFile(listPath()));
    ASSERT_TRUE(written);
    ASSERT_EQ(written->count(), 2u);
    auto item = written->objectAs<ns::Dictionary>(0)->objectAs<ns::Dictionary>("item");
    ASSERT_TRUE(item);
    EXPECT_EQ(SHKItem::itemFromDictionary(*item)->text(), "changed");
}

// The journal does not grow without end: once long, it goes into the list.
TEST_F(OfflineQueue, ALongJournalIsFoldedIntoTheList)
{
    std::string large(100 * 1024, 'x');
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(queue(SHKItem::text(large)));
    EXPECT_EQ(ns::FileManager::contentsAtPath(journalPath())->length(), 0u);
    auto written = ns::cast<ns::Array>(ns::PropertyList::propertyListWithContentsOfFile(listPath()));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->count(), 3u);
    ASSERT_TRUE(SHK::removeFromOfflineQueue(uidAt(1)));
    EXPECT_EQ(list()->count(), 2u);

    // Another process empties the list: "long" is then measured against the short list it left, not
    // against the long one this process wrote before.
    auto outcome =
        testkit::BoundedChild::run([] { return SHK::saveOfflineQueueList(ns::MutableArray::make()); }, {});
    ASSERT_TRUE(outcome.exited && outcome.status == 0) << outcome.describe();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(queue(SHKItem::text(large)));
    EXPECT_EQ(ns::FileManager::contentsAtPath(journalPath())->length(), 0u);
    EXPECT_EQ(list()->count(), 3u);
}

TEST_F(OfflineQueue, AnOperationEndsAtOnceWhenNoReportIsComing)
{
    TestSharer::answers().outcome = TestSharer::Outcome::Refuse;
    ASSERT_TRUE(queue(SHKItem::text("hello")));
    auto operation = SHKOfflineSharer::create(SHKItem::text("hello"), "TestSharer", uidAt(0));
    ns::OperationQueue queue;
    queue.addOperation(operation);
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return queue.operationCount() == 0; }, 20));
    EXPECT_TRUE(operation->readyToFinish());
    EXPECT_FALSE(operation->sent());
    ASSERT_TRUE(operation->sharer());
    EXPECT_EQ(operation->sharer()->shareDelegate(), nullptr);
    EXPECT_TRUE(operation->sharer()->quiet());
    EXPECT_EQ(list()->count(), 1u);
}

// After damage every offset is tried, and each header found there costs a hash of the body it frames: a
// journal of headers that all frame one long body must not cost a hash of that body per header. Such a
// journal is damage to its end, read at a cost bounded by its length.
TEST(OfflineQueueJournal, HeadersThatAllFrameOneBodyCostAHashBoundedByTheJournalsLength)
{
    std::string journal = headersFramingOneBody(100 * 1024) + "y";

    SHKJournalScan scan = SHKScanJournal(journal);
    EXPECT_TRUE(scan.records.empty());
    EXPECT_TRUE(scan.damaged);
    // The search's bound and that of the damaged record's own hash: a few times the journal's length.
    EXPECT_LE(scan.hashed, 6 * journal.size() + (std::size_t(2) << 20));

    // A journal written whole hashes each body once, however long.
    std::string whole;
    for (int n = 0; n < 100; ++n)
        SHKAppendJournalRecord(whole, '+', std::string(10000, 'a' + n % 26));
    SHKJournalScan read = SHKScanJournal(whole);
    EXPECT_EQ(read.records.size(), 100u);
    EXPECT_FALSE(read.damaged);
    EXPECT_EQ(read.hashed, 100u * 10000u);
}

} // namespace
