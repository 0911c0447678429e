#include "sharing/core/SHKOfflineQueueJournal.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint64_t kFnvBasis = 14695981039346656037ull; // FNV-1a

uint64_t fnvStep(uint64_t hash, unsigned char c)
{
    return (hash ^ c) * 1099511628211ull;
}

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

// Whether a record's payload may end at the offset: its closing line feed is there, or the end of the
// journal, or (where a stopped write left its line feed out) the next record's header, whole or cut off.
bool mayEndAt(std::string_view journal, std::size_t at)
{
    if (at == journal.size() || journal[at] == '\n')
        return true;
    RecordHeader header;
    std::string_view rest = journal.substr(at);
    return readHeader(rest, header) == rest.size() || header.size != 0;
}

// A damaged record's own hash, carried over the bytes after its header one at a time: the first place where
// it holds and a record may end is where the record ends, whatever its length says. One pass finds it, so
// a record whose length was changed is read as itself without a look at what its text holds (lines shaped
// like headers among them), and two such records in a row are each read.
class OwnHash
{
public:
    OwnHash(std::string_view journal, std::size_t at, const RecordHeader& header)
        : m_journal(journal), m_start(at), m_kind(header.kind), m_want(header.hash),
          m_payload(at + header.size), m_next(m_payload)
    {
    }

    // Carries the hash up to the offset (or the end), while the budget lasts; the record once it holds.
    std::optional<SHKJournalRecord> readUpTo(std::size_t limit, std::size_t& budget)
    {
        limit = std::min(limit, m_journal.size());
        while (true) {
            if (m_state == m_want && mayEndAt(m_journal, m_next))
                return record();
            if (m_next >= limit || budget == 0)
                return std::nullopt;
            m_state = fnvStep(m_state, static_cast<unsigned char>(m_journal[m_next++]));
            --budget;
        }
    }

private:
    SHKJournalRecord record() const
    {
        SHKJournalRecord record;
        record.kind = m_kind;
        record.payload = m_journal.substr(m_payload, m_next - m_payload);
        record.start = m_start;
        record.end = m_next < m_journal.size() && m_journal[m_next] == '\n' ? m_next + 1 : m_next;
        record.holds = true;
        record.reframed = true;
        return record;
    }

    std::string_view m_journal;
    std::size_t m_start;
    char m_kind;
    uint64_t m_want;
    std::size_t m_payload;
    std::size_t m_next;
    uint64_t m_state = kFnvBasis;
};

std::optional<SHKJournalRecord> framed(std::string_view journal, std::size_t at)
{
    uint64_t hash = 0;
    return framedAt(journal, at, hash);
}

} // namespace

uint64_t SHKJournalHash(std::string_view bytes)
{
    uint64_t hash = kFnvBasis;
    for (unsigned char c : bytes)
        hash = fnvStep(hash, c);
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

std::string SHKJournalEntryText(std::string_view xml)
{
    // A header is at most its kind, a space, 19 digits, a space, 16 hex digits and its line feed.
    constexpr std::size_t kLongestHeader = 1 + 1 + 19 + 1 + 16 + 1;
    std::string out;
    out.reserve(xml.size());
    std::size_t copied = 0;
    for (std::size_t lineFeed = xml.find('\n'); lineFeed != std::string_view::npos;
         lineFeed = xml.find('\n', lineFeed + 1)) {
        std::size_t from = lineFeed + 1 > kLongestHeader ? lineFeed + 1 - kLongestHeader : 0;
        bool endsHeader = false;
        for (std::size_t start = from; start < lineFeed && !endsHeader; ++start) {
            RecordHeader header;
            std::string_view candidate = xml.substr(start, lineFeed + 1 - start);
            readHeader(candidate, header);
            endsHeader = header.size == candidate.size();
        }
        if (!endsHeader)
            continue;
        out.append(xml, copied, lineFeed - copied);
        out += "&#10;";
        copied = lineFeed + 1;
    }
    out.append(xml, copied, std::string_view::npos);
    return out;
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
    // counts as damage, which is kept aside. A damaged record's own hash is carried over the bytes after it
    // within a bound of its own, so that records that cannot be read spend nothing that finding the next
    // whole one needs.
    const std::size_t bound = 4 * journal.size() + (std::size_t(1) << 20);
    const std::size_t ownBound = 2 * journal.size() + (std::size_t(1) << 20);
    std::size_t budget = bound;
    std::size_t ownBudget = ownBound;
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
        scan.damaged = true;
        // Where whole records resume; the end when the budget is spent.
        std::size_t next = journal.size();
        if (holds) {
            RecordHeader header;
            readHeader(journal.substr(at), header);
            std::optional<OwnHash> own;
            if (header.size != 0)
                own.emplace(journal, at, header);
            // Its hash first, over the bytes its length frames: a length raised onto a line feed further on.
            std::optional<SHKJournalRecord> reread =
                own && record ? own->readUpTo(record->end - 1, ownBudget) : std::nullopt;
            // Framed by its length, with the end or a record that holds after it: a byte of its body changed.
            // Nothing in it can be trusted: a dropped removal only means that its share may go twice.
            std::optional<bool> followed = false;
            if (!reread && record)
                followed = record->end == journal.size() ? std::optional<bool>(true)
                                                         : recordHoldsWithin(journal, record->end, budget);
            // Else its hash over what follows, as far as it goes: its length was changed, or its line feed
            // never written.
            if (!reread && own && followed && !*followed)
                reread = own->readUpTo(journal.size(), ownBudget);
            if (reread) {
                scan.records.push_back(*reread);
                at = reread->end;
                continue;
            }
            if (followed && *followed) {
                next = record->end;
            } else if (followed) {
                // Anything else is damage up to the next record that holds: a header inside it counts
                // only where its own hash holds over what it frames.
                for (std::size_t candidate = at + 1; candidate < journal.size(); ++candidate) {
                    std::optional<bool> found = recordHoldsWithin(journal, candidate, budget);
                    if (!found)
                        break;
                    if (*found) {
                        next = candidate;
                        break;
                    }
                }
            }
        }
        scan.skipped.push_back(SHKJournalSpan{at, next - at});
        at = next;
    }
    scan.hashed = (bound - budget) + (ownBound - ownBudget);
    return scan;
}
