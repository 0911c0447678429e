// The offline queue's journal as a start finds it on disk: the scan may not crash, every record and every
// skipped span lies inside the bytes, in order and without overlap, and whatever follows the last whole
// record is a torn one. Each record's payload is decoded as a replay decodes it. A journal without damage
// reads the same once its torn tail is cut and a record is appended, as the queue's next write does.
#include "foundation/Dictionary.h"
#include "foundation/PropertyList.h"
#include "sharing/core/SHKOfflineQueueJournal.h"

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
    check(scan.end <= journal.size());
    check(scan.damaged == !scan.skipped.empty());

    // Records and skipped spans, taken in order of their start, cover [0, end) exactly.
    std::size_t covered = 0;
    auto skipped = scan.skipped.begin();
    auto passSkipped = [&](std::size_t upTo) {
        for (; skipped != scan.skipped.end() && skipped->start < upTo; ++skipped) {
            check(skipped->start == covered && skipped->length > 0);
            check(skipped->length <= scan.end - skipped->start);
            covered = skipped->start + skipped->length;
        }
    };
    for (const SHKJournalRecord& record : scan.records) {
        passSkipped(record.start);
        check(record.start == covered && record.start < record.end && record.end <= scan.end);
        check(record.holds && (record.kind == '+' || record.kind == '-'));
        check(record.payload.data() >= journal.data() + record.start &&
              record.payload.data() + record.payload.size() < journal.data() + record.end);
        check(journal[record.end - 1] == '\n');
        covered = record.end;

        // A removal names its entry by the whole payload; an addition is an entry's property list.
        if (record.kind == '-')
            continue;
        ns::Id entry = ns::PropertyList::propertyListWithData(record.payload);
        if (auto dictionary = ns::cast<ns::Dictionary>(entry))
            dictionary->stringForKey("uid");
    }
    passSkipped(journal.size());
    check(skipped == scan.skipped.end() && covered == scan.end);

    // What the scan leaves is the torn beginning of one record.
    if (scan.end < journal.size()) {
        check(SHKIsTornJournalRecord(journal.substr(scan.end)));
        check(!SHKJournalRecordAt(journal, scan.end));
    }

    // Every record framed again by the writer reads back alone and whole.
    for (const SHKJournalRecord& record : scan.records) {
        std::string framed;
        SHKAppendJournalRecord(framed, record.kind, record.payload);
        SHKJournalScan again = SHKScanJournal(framed);
        check(!again.damaged && again.end == framed.size() && again.records.size() == 1);
        check(again.records[0].kind == record.kind && again.records[0].payload == record.payload);
    }

    // The queue cuts the torn tail before its next record, and only when nothing was damaged.
    if (!scan.damaged) {
        std::string next(journal.substr(0, scan.end));
        SHKAppendJournalRecord(next, '-', "uid");
        SHKJournalScan after = SHKScanJournal(next);
        check(!after.damaged && after.end == next.size());
        check(after.records.size() == scan.records.size() + 1 &&
              sameRecords(scan, after, scan.records.size()));
        check(after.records.back().kind == '-' && after.records.back().payload == "uid");
    }
    return 0;
}
