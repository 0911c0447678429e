/*
 * Makes a fresh folder under TMPDIR, or /tmp when that is unset or empty, through mkdtemp, and
 * points the sandbox home at it; the standard user defaults are reset both on construction and on
 * destruction. The destructor first gives the owner full rights on every folder under the home,
 * then removes the whole tree, collecting errors in an error code instead of throwing. deepPath
 * only builds a string and touches nothing on disk.
 */
#include "testing/TemporaryHome.h"

#include "foundation/Exception.h"
#include "foundation/Sandbox.h"
#include "foundation/UserDefaults.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace testkit {

TemporaryHome::TemporaryHome()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/velmo-home-XXXXXX";
    // mkdtemp overwrites the six X's in place, so it needs a writable, NUL-terminated buffer
    // rather than the string's own data.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        ns::raise(ns::InternalInconsistencyException, "could not make a temporary home in " + pattern);
    m_path = buffer.data();
    ns::Sandbox::setHome(m_path);
    ns::UserDefaults::resetStandard();
}

std::string TemporaryHome::deepPath(std::size_t length) const
{
    std::string path = m_path;
    while (path.size() < length) {
        std::size_t left = length - path.size() - 1; // after the "/"
        // Never a last folder that could not fit: each step leaves room for "/" and one character.
        std::size_t folder = left > 200 ? std::min<std::size_t>(200, left - 2) : left;
        path += '/';
        path.append(folder, 'd');
    }
    return path;
}

TemporaryHome::~TemporaryHome()
{
    ns::UserDefaults::resetStandard();
    std::error_code ignored;
    // Make read-only folders a test left behind removable again.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // The rights are added before the iterator's next increment, because that increment is
        // what descends into this folder, and a folder without read or execute rights could not be
        // entered.
        if (it->is_directory(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        // The same error code serves the test, the rights change and the increment, so the first
        // failure of any of them ends the walk.
        if (ignored)
            break;
    }
    // remove_all runs even when the walk stopped early, and any error it meets is dropped so the
    // destructor never throws.
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace testkit
