#include "sharing/core/SHKOfflineQueueJournal.h"

#include <cstdio>

namespace {

struct RecordHeader
{
    char kind = 0;
    std::size_t length = 0;
    uint64_t hash = 0;
    std::size_t size = 0; // through its line feed; 0 when the header is not whole
};

// Reads a header in the form SHKAppendJournalRecord writes, and nothing looser, at the start of the text.
// Gives how many bytes follow that form: all of them when the text is a header that a write stopped
// partway.
std::size_t readHeader(std::string_view text, RecordHeader& header)
{
    std::size_t at = 0;
    if (at == text.size() || (text[at] != '+' && text[at] != '-'))
        return at;
    header.kind = text[at++];
    if (at == text.size() || text[at] != ' ')
        return at;
    ++at;
    int digits = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 19; ++at, ++digits)
        header.length = header.length * 10 + static_cast<std::size_t>(text[at] - '0');
    if (at == text.size() || digits == 0 || text[at] != ' ')
        return at;
    ++at;
    for (int hex = 0; hex < 16; ++hex, ++at) {
        if (at == text.size())
            return at;
        char c = text[at];
        if (c >= '0' && c <= '9')
            header.hash = header.hash << 4 | static_cast<uint64_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            header.hash = header.hash << 4 | static_cast<uint64_t>(c - 'a' + 10);
        else
            return at;
    }
    if (at == text.size() || text[at] != '\n')
        return at;
    header.size = ++at;
    return at;
}

// The record at the offset framed by its header's length, its hash not yet checked; `hash` is what the
// header gives.
std::optional<SHKJournalRecord> framedAt(std::string_view journal, std::size_t at, uint64_t& hash)
{
    std::string_view text = journal.substr(at);
    RecordHeader header;
    readHeader(text, header);
    if (header.size == 0 || header.length >= text.size() - header.size ||
        text[header.size + header.length] != '\n')
        return std::nullopt;
    SHKJournalRecord record;
    record.kind = header.kind;
    record.payload = text.substr(header.size, header.length);
    record.start = at;
    record.end = at + header.size + header.length + 1;
    hash = header.hash;
    return record;
}

// Whether a record that holds starts at the offset, hashing only while the budget lasts: nothing when it is
// spent.
std::optional<bool> recordHoldsWithin(std::string_view journal, std::size_t at, std::size_t& budget)
{
    uint64_t hash = 0;
    auto record = framedAt(journal, at, hash);
    if (!record)
        return false;
    if (record->payload.size() > budget)
        return std::nullopt;
    budget -= record->payload.size();
    return SHKJournalHash(record->payload) == hash;
}

// The record at the offset that runs to `next`, when its header is whole and its hash holds over what lies
// between the header and `next`, less its closing line feed or not (a payload may end in a line feed of its
// own): a record whose length was changed, or whose line feed a stopped write left out. Hashed only while
// the budget lasts.
std::optional<SHKJournalRecord> recordRunningTo(std::string_view journal, std::size_t at, std::size_t next,
                                                std::size_t& budget)
{
    RecordHeader header;
    readHeader(journal.substr(at, next - at), header);
    if (header.size == 0)
        return std::nullopt;
    std::string_view payload = journal.substr(at + header.size, next - at - header.size);
    auto holds = [&](std::string_view candidate) {
        if (candidate.size() > budget)
            return false;
        budget -= candidate.size();
        return SHKJournalHash(candidate) == header.hash;
    };
    if (!payload.empty() && payload.back() == '\n' && holds(payload.substr(0, payload.size() - 1)))
        payload.remove_suffix(1);
    else if (!holds(payload))
        return std::nullopt;
    SHKJournalRecord record;
    record.kind = header.kind;
    record.payload = payload;
    record.start = at;
    record.end = next;
    record.holds = true;
    record.reframed = true;
    return record;
}

std::optional<SHKJournalRecord> framed(std::string_view journal, std::size_t at)
{
    uint64_t hash = 0;
    return framedAt(journal, at, hash);
}

} // namespace

uint64_t SHKJournalHash(std::string_view bytes)
{
    uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

void SHKAppendJournalRecord(std::string& out, char kind, std::string_view payload)
{
    char header[64];
    std::snprintf(header, sizeof header, "%c %zu %016llx\n", kind, payload.size(),
                  static_cast<unsigned long long>(SHKJournalHash(payload)));
    out += header;
    out += payload;
    out += '\n';
}

std::optional<SHKJournalRecord> SHKJournalRecordAt(std::string_view journal, std::size_t at)
{
    uint64_t hash = 0;
    auto record = framedAt(journal, at, hash);
    if (record)
        record->holds = SHKJournalHash(record->payload) == hash;
    return record;
}

SHKJournalScan SHKScanJournal(std::string_view journal)
{
    SHKJournalScan scan;
    // Every offset tried costs a hash of the body its header frames. A whole journal hashes each body
    // about once, but after damage every offset is tried, and a journal of headers that all frame one long
    // body would take time growing with the square of its size, with the queue's lock held. So what is
    // hashed is bounded well above what any journal that was written whole costs; past the bound the rest
    // counts as damage, which the copy of the journal kept aside still holds.
    const std::size_t bound = 4 * journal.size() + (std::size_t(1) << 20);
    std::size_t budget = bound;
    std::size_t at = 0;
    while (at < journal.size()) {
        std::optional<bool> holds = recordHoldsWithin(journal, at, budget);
        auto record = holds ? framed(journal, at) : std::nullopt;
        if (holds && *holds) {
            record->holds = true;
            scan.records.push_back(*record);
            at = record->end;
            continue;
        }
        // Framed by its length, with the end or a record that holds after it: a byte of its body changed.
        // Nothing in it can be trusted: a dropped removal only means that its share may go twice.
        std::size_t next = at + 1;
        bool spent = !holds;
        std::optional<bool> followed =
            record && record->end < journal.size() ? recordHoldsWithin(journal, record->end, budget) : false;
        spent = spent || !followed;
        if (!spent && record && (record->end == journal.size() || *followed))
            next = record->end;
        else
            for (; !spent && next < journal.size(); ++next) {
                auto found = recordHoldsWithin(journal, next, budget);
                spent = !found;
                if (found && *found)
                    break;
            }
        if (spent)
            next = journal.size();
        // Up to where whole records resume, or to the end: one record whose framing alone is wrong keeps
        // its share, and anything else is kept aside with the journal, never cut.
        scan.damaged = true;
        if (auto recovered = recordRunningTo(journal, at, next, budget))
            scan.records.push_back(*recovered);
        else
            scan.skipped.push_back(SHKJournalSpan{at, next - at});
        at = next;
    }
    scan.hashed = bound - budget;
    return scan;
}
