/*
 * Finds the source and build trees, makes scratch folders and reads or writes whole files for
 * tests. A folder path comes from its environment variable when that is set and non-empty,
 * otherwise from the build-time fallback. TempDir owns the folder it creates until it is
 * destroyed.
 */
#include "test_support.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace tallyon::test {

namespace fs = std::filesystem;

static fs::path FromEnvironment(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return fs::path(value && *value ? value : fallback);
}

fs::path SourceDir() { return FromEnvironment("TALLYON_SOURCE_DIR", TALLYON_TEST_SOURCE_DIR); }
fs::path BinaryDir() { return FromEnvironment("TALLYON_BINARY_DIR", TALLYON_TEST_BINARY_DIR); }

TempDir::TempDir()
{
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = base / ("tallyon-test-" + std::to_string(random()));
        // create_directory returns false when the name already exists, so a clash tries another
        // random name; after 100 clashes the constructor throws.
        if (fs::create_directory(candidate)) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace tallyon::test
