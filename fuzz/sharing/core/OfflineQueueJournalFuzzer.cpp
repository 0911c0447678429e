// The offline queue's journal as a start finds it on disk: the scan may not crash, every record and every
// skipped span lies inside the bytes, in order and without overlap, and together they cover the whole
// journal, so that nothing is cut unseen, at a cost bounded by a few times its length. Each record's payload
// is decoded as a replay decodes it. A journal without damage reads the same once a record is appended, as
// the queue's next write does. The same bytes as a share's text, written as the queue writes an entry, hold
// nothing that reads as a header, and a damaged record holding them costs at most itself: whole records
// before and after it are read, and one whose length alone was changed is read as it was written.
#include "foundation/Dictionary.h"
#include "foundation/PropertyList.h"
#include "sharing/core/SHKOfflineQueueJournal.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

std::string record(char kind, std::string_view payload)
{
    std::string out;
    SHKAppendJournalRecord(out, kind, payload);
    return out;
}

bool sameRecords(const SHKJournalScan& a, const SHKJournalScan& b, std::size_t count)
{
    if (a.records.size() < count || b.records.size() < count)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        const auto& x = a.records[i];
        const auto& y = b.records[i];
        if (x.kind != y.kind || x.payload != y.payload || x.start != y.start || x.end != y.end)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    std::string_view journal(reinterpret_cast<const char*>(data), size);
    SHKJournalScan scan = SHKScanJournal(journal);
    check(scan.skipped.empty() || scan.damaged);
    check(scan.hashed <= 6 * journal.size() + (std::size_t(2) << 20));

    // Records and skipped spans, taken in order of their start, cover the journal exactly.
    std::size_t covered = 0;
    auto skipped = scan.skipped.begin();
    auto passSkipped = [&](std::size_t upTo) {
        for (; skipped != scan.skipped.end() && skipped->start < upTo; ++skipped) {
            check(skipped->start == covered && skipped->length > 0);
            check(skipped->length <= journal.size() - skipped->start);
            covered = skipped->start + skipped->length;
        }
    };
    for (const SHKJournalRecord& record : scan.records) {
        passSkipped(record.start);
        check(record.start == covered && record.start < record.end && record.end <= journal.size());
        check(record.holds && (record.kind == '+' || record.kind == '-'));
        check(!record.reframed || scan.damaged);
        check(record.payload.data() >= journal.data() + record.start &&
              record.payload.data() + record.payload.size() <= journal.data() + record.end);
        // Only a record read whole despite its framing may lack its closing line feed.
        check(record.reframed ||
              (journal[record.end - 1] == '\n' &&
               record.payload.data() + record.payload.size() < journal.data() + record.end));
        covered = record.end;

        // A removal names its entry by the whole payload; an addition is an entry's property list.
        if (record.kind == '-')
            continue;
        ns::Id entry = ns::PropertyList::propertyListWithData(record.payload);
        if (auto dictionary = ns::cast<ns::Dictionary>(entry))
            dictionary->stringForKey("uid");
    }
    passSkipped(journal.size());
    check(skipped == scan.skipped.end() && covered == journal.size());
    check(scan.damaged == (!scan.skipped.empty() || std::any_of(scan.records.begin(), scan.records.end(),
                                                                [](const auto& r) { return r.reframed; })));

    // Every record framed again by the writer reads back alone and whole.
    for (const SHKJournalRecord& record : scan.records) {
        std::string framed;
        SHKAppendJournalRecord(framed, record.kind, record.payload);
        SHKJournalScan again = SHKScanJournal(framed);
        check(!again.damaged && again.records.size() == 1 && again.records[0].end == framed.size());
        check(again.records[0].kind == record.kind && again.records[0].payload == record.payload);
    }

    // The queue's next record goes after a journal without damage, which then reads the same before it.
    if (!scan.damaged) {
        std::string next(journal);
        SHKAppendJournalRecord(next, '-', "uid");
        SHKJournalScan after = SHKScanJournal(next);
        check(!after.damaged);
        check(after.records.size() == scan.records.size() + 1 &&
              sameRecords(scan, after, scan.records.size()));
        check(after.records.back().kind == '-' && after.records.back().payload == "uid");
    }

    // The bytes as a share's text: nothing in it is a header, so a search over it hashes nothing.
    std::string text = SHKJournalEntryText(std::string(journal) + "\n");
    SHKJournalScan inText = SHKScanJournal(text);
    check(inText.records.empty() && inText.hashed == 0);

    // Amid whole records, with its header's first byte changed: it alone is lost.
    std::string before = record('+', "before"), after = record('-', "after");
    std::string middle = record('+', text);
    std::string damaged = before + middle + after;
    damaged[before.size()] = '*';
    SHKJournalScan lost = SHKScanJournal(damaged);
    check(lost.records.size() == 2 && lost.records[0].payload == "before" &&
          lost.records[1].payload == "after");
    check(lost.skipped.size() == 1 && lost.skipped[0].start == before.size() &&
          lost.skipped[0].length == middle.size());
    check(lost.hashed <= 2 * damaged.size());

    // With its length raised by one, and the next one's too: both are read as written.
    auto raised = [](const std::string& framed) {
        std::size_t end = framed.find(' ', 2);
        return framed.substr(0, 2) + std::to_string(std::stoull(framed.substr(2, end - 2)) + 1) +
               framed.substr(end);
    };
    std::string reframed = before + raised(middle) + raised(after);
    SHKJournalScan read = SHKScanJournal(reframed);
    check(read.records.size() == 3 && read.skipped.empty());
    check(read.records[1].payload == text && read.records[1].reframed && read.records[2].payload == "after");
    return 0;
}
