#pragma once

#include <cstddef>
#include <string>

namespace testkit {

// A fresh sandbox home for one test: a new temporary folder becomes the home, the standard user defaults
// start over, and the folder with everything in it goes away at the end.
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const std::string& path() const { return m_path; }
    // A path inside the home.
    std::string file(const std::string& relative) const { return m_path + "/" + relative; }
    // A path inside the home exactly `length` characters long (two more than the home's at least), through
    // folders of 200 characters at the most, for paths at the system's limit; nothing is made.
    std::string deepPath(std::size_t length) const;

private:
    std::string m_path;
};

} // namespace testkit
