// Loading the address book from Device/Contacts.vcf until the people list can show it, at 10,000, 100,000
// and 300,000 cards: the scan reads and sorts the people and makes a record per number, and the list takes
// them in. The peer reads the same file line by line into plain names and numbers and sorts them by
// bytes. The cost per card should stay flat as the book grows.
#include "board/PeopleListViewController.h"
#include "board/VelmoAppDelegate.h"
#include "foundation/Clock.h"
#include "foundation/FileManager.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "kit/Comparisons.h"
#include "system/AddressBook.h"
#include "testing/TemporaryHome.h"
#include "uikit/Application.h"
#include "uikit/Image.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

const int Sizes[] = {10000, 100000, 300000};

// Simple cards as a phone exports them: a name, a formatted name and one mobile number each, names from
// random letters so that the sort has work to do.
std::string cards(int count)
{
    std::mt19937 random(46);
    auto word = [&](int letters) {
        std::string text;
        for (int i = 0; i < letters; ++i)
            text += static_cast<char>('a' + random() % 26);
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
        return text;
    };
    std::string text;
    for (int i = 0; i < count; ++i) {
        std::string last = word(7);
        std::string first = word(5);
        text +=
            ns::format("BEGIN:VCARD\r\nVERSION:3.0\r\nN:%@;%@;;;\r\nFN:%@ %@\r\nTEL;TYPE=CELL:+46 70 %07d\r\n"
                       "END:VCARD\r\n",
                       last, first, first, last, i);
    }
    return text;
}

struct Setup
{
    Setup()
    {
        ui::Image::setResourcePath(VELMO_RESOURCES);
        app = VelmoAppDelegate::create();
        ui::Application::sharedApplication().setDelegate(app);
        for (int count : Sizes)
            ns::FileManager::writeAtomically(path(count), cards(count));
    }
    std::string path(int count) const { return home.file(ns::format("Contacts-%d.vcf", count)); }

    testkit::TemporaryHome home;
    ns::ManualClockScope clock;
    ns::LogCapture quiet; // the list's "refresh" at every load
    ns::Ref<VelmoAppDelegate> app;
};

Setup& setup()
{
    static Setup instance;
    return instance;
}

// What the user waits for: the scan, then the list opened on what it published.
ns::Ref<PeopleListViewController> load(Setup& s, int count)
{
    ab::AddressBook::setDefaultPath(s.path(count));
    s.app->loadAllContact();
    auto list = PeopleListViewController::create(ui::TableViewStyle::Grouped);
    list->setSelectedIndex(-1);
    list->view();
    return list;
}

void Ours(benchmark::State& state)
{
    auto& s = setup();
    int count = int(state.range(0));
    for (auto _ : state) {
        auto list = load(s, count);
        // Freed untimed, as the peer's people are: the next load starts from nothing.
        state.PauseTiming();
        bool whole = list->entries().size() == std::size_t(count);
        list = nullptr;
        s.app->setAllContact(nullptr);
        state.ResumeTiming();
        if (!whole) {
            state.SkipWithError("the list does not show every card");
            return;
        }
    }
    benchkit::countTimePerUnit(state, "per_card");
}

struct Plain
{
    std::string first, last, phone;
};

// A plain reading: lines split with getline, the name and the number of each card taken as written.
void Peer(benchmark::State& state)
{
    auto& s = setup();
    int count = int(state.range(0));
    for (auto _ : state) {
        std::ifstream file(s.path(count), std::ios::binary);
        std::vector<Plain> people;
        Plain person;
        for (std::string line; std::getline(file, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.rfind("N:", 0) == 0) {
                auto semicolon = line.find(';');
                person.last = line.substr(2, semicolon - 2);
                person.first = line.substr(semicolon + 1, line.find(';', semicolon + 1) - semicolon - 1);
            } else if (line.rfind("TEL", 0) == 0) {
                person.phone = line.substr(line.find(':') + 1);
            } else if (line == "END:VCARD") {
                people.push_back(std::move(person));
                person = {};
            }
        }
        std::sort(people.begin(), people.end(), [](const Plain& a, const Plain& b) {
            return a.last != b.last ? a.last < b.last : a.first < b.first;
        });
        state.PauseTiming();
        bool whole = people.size() == std::size_t(count);
        people = {};
        state.ResumeTiming();
        if (!whole) {
            state.SkipWithError("the peer did not read every card");
            return;
        }
    }
    benchkit::countTimePerUnit(state, "per_card");
}

// The memory the allocator has handed out and not taken back.
std::size_t inUse()
{
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// What a loaded book holds, published records and list together, per card.
void printMemory()
{
    auto& s = setup();
    std::printf("Memory held once the list shows the book (the published records and the list):\n");
    for (int count : Sizes) {
        s.app->setAllContact(nullptr);
        std::size_t before = inUse();
        auto list = load(s, count);
        std::size_t held = inUse() - std::min(before, inUse());
        std::printf("  %7d cards %8.1f MB %8.0f bytes a card\n", count, held / 1e6, double(held) / count);
    }
    s.app->setAllContact(nullptr);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    printMemory();
    std::vector<benchkit::Comparison> comparisons;
    for (int count : Sizes)
        comparisons.push_back({ns::format("load %d cards, per card, vs a plain read", count),
                               ns::format("load/ours/%d", count), ns::format("load/plain/%d", count),
                               double(count)});
    benchmark::RegisterBenchmark("load/ours", Ours)
        ->Arg(Sizes[0])
        ->Arg(Sizes[1])
        ->Arg(Sizes[2])
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("load/plain", Peer)
        ->Arg(Sizes[0])
        ->Arg(Sizes[1])
        ->Arg(Sizes[2])
        ->Unit(benchmark::kMillisecond);
    // A load of the largest book takes seconds: fewer repetitions than the usual, unless the command line
    // asks otherwise.
    std::vector<char*> arguments(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=9";
    arguments.insert(arguments.begin() + 1, repetitions.data());
    return benchkit::runComparisons(int(arguments.size()), arguments.data(), comparisons);
}
