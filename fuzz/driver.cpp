// A plain mutation loop for compilers without libFuzzer. It takes the same
// command line as a libFuzzer target (-runs=N, -max_total_time=S, -seed=N,
// -max_len=N, -dict=FILE, then seed files or folders), mutates the seeds at
// random and feeds every mutant to LLVMFuzzerTestOneInput. It has no coverage
// feedback; the sanitizers stop it at the first fault.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Defined by the fuzz target this loop is linked with. C linkage keeps the name the same on both
// sides.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Binary mode keeps every byte as it is. A file that cannot be opened gives an empty string, which
// then counts as an empty seed.
std::string contentsOf(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The quoted entries of a libFuzzer dictionary file, with \xNN, \\ and \" undone.
std::vector<std::string> dictionaryTokens(const std::filesystem::path& path)
{
    std::vector<std::string> tokens;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        // Taking the first and last quote skips a name in front, as in name="value", and leaves
        // escaped quotes inside the token. A line with fewer than two quotes is passed over.
        size_t open = line.find('"'), close = line.rfind('"');
        if (line.starts_with("#") || open == std::string::npos || close <= open)
            continue;
        std::string token;
        for (size_t index = open + 1; index < close; ++index) {
            // The last condition keeps both hex digits before the closing quote. For "\x0a" the
            // quotes are at 0 and 5 and the backslash at 1: 1 + 3 is below 5, the digits at 3 and
            // 4 give byte 10, and the index moves on to 5, ending the loop.
            if (line[index] == '\\' && index + 1 < close && line[index + 1] == 'x' && index + 3 < close) {
                token += static_cast<char>(std::stoi(line.substr(index + 2, 2), nullptr, 16));
                index += 3;
            } else if (line[index] == '\\' && index + 1 < close) {
                token += line[++index];
            } else {
                token += line[index];
            }
        }
        tokens.push_back(token);
    }
    return tokens;
}

// Holds the generator that all random choices of the run draw from, and the dictionary, which
// stays empty without -dict. Seed the generator before the first call.
struct Mutator {
    std::mt19937_64 random;
    std::vector<std::string> tokens;

    // A number from 0 to bound - 1. A bound of 0 gives 0 instead of dividing by zero, but that 0
    // is no valid index into an empty container, so callers check for emptiness first.
    size_t below(size_t bound) { return bound == 0 ? 0 : static_cast<size_t>(random() % bound); }

    void mutate(std::string& data)
    {
        // Draws 0 to 6, with 6 falling to the default. Some cases leave empty or very short data
        // unchanged.
        switch (below(7)) {
        case 0: // change a byte
            if (!data.empty())
                data[below(data.size())] = static_cast<char>(random());
            break;
        case 1: // insert a byte
            data.insert(below(data.size() + 1), 1, static_cast<char>(random()));
            break;
        case 2: { // delete a range
            size_t at = below(data.size() + 1);
            // Removes 0 to 16 bytes and never reaches past the end: at position 15 of 20 bytes,
            // the draw is from 0 to 5.
            data.erase(at, below(std::min<size_t>(data.size() - at, 16) + 1));
            break;
        }
        case 3: { // repeat a range, sometimes many times (deep nesting, long runs)
            size_t at = below(data.size() + 1);
            std::string piece = data.substr(at, below(8) + 1);
            // About one time in 32 the count is drawn from 0 to 4999, otherwise from 1 to 4. The
            // size is tested before each insertion, so with pieces of at most 8 bytes the data
            // ends no more than 7 bytes over the million.
            size_t times = below(32) == 0 ? below(5000) : below(4) + 1;
            for (size_t count = 0; count < times && data.size() < 1000000; ++count)
                data.insert(at, piece);
            break;
        }
        case 4: // insert a dictionary token
            if (!tokens.empty())
                data.insert(below(data.size() + 1), tokens[below(tokens.size())]);
            break;
        case 5: // swap two bytes
            if (data.size() > 1)
                std::swap(data[below(data.size())], data[below(data.size())]);
            break;
        default: // an interesting byte
            if (!data.empty()) {
                static const char interesting[] = {'\0', '\n', '\r', '"', '\\', '{', '}', '[', ']', ',', ':', ' ', '-', '0', '9', 'e'};
                data[below(data.size())] = interesting[below(sizeof interesting)];
            }
            break;
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    // A negative count and a time of 0 both mean no limit; with neither option given, the loop
    // goes on until the process is stopped.
    long long runs = -1;
    double seconds = 0;
    size_t longest = 1000000;
    uint64_t seed = std::random_device()();
    std::vector<std::string> corpus;
    Mutator mutator;
    for (int index = 1; index < argc; ++index) {
        std::string argument = argv[index];
        if (argument.starts_with("-runs="))
            runs = std::stoll(argument.substr(6));
        else if (argument.starts_with("-max_total_time="))
            seconds = std::stod(argument.substr(16));
        else if (argument.starts_with("-seed="))
            seed = std::stoull(argument.substr(6));
        else if (argument.starts_with("-max_len="))
            longest = std::stoull(argument.substr(9));
        else if (argument.starts_with("-dict="))
            mutator.tokens = dictionaryTokens(argument.substr(6));
        else if (argument.starts_with("-"))
            std::fprintf(stderr, "ignoring %s\n", argument.c_str());
        else if (std::filesystem::is_directory(argument)) {
            for (const auto& entry : std::filesystem::directory_iterator(argument))
                corpus.push_back(contentsOf(entry.path()));
        } else {
            corpus.push_back(contentsOf(argument));
        }
    }
    // The loop below indexes the corpus without a test, so it must hold at least one entry.
    if (corpus.empty())
        corpus.push_back({});
    // Seeded only after all arguments are read, since -seed may stand anywhere among them. The
    // seed is printed so that a run can be repeated with the same options and the same seeds in
    // the same order.
    mutator.random.seed(seed);
    std::fprintf(stderr, "plain mutation loop: seed %llu, %zu seeds\n", static_cast<unsigned long long>(seed), corpus.size());

    // The seeds go in unchanged first. They count neither as runs nor towards the time limit, and
    // -max_len does not shorten them.
    for (const std::string& input : corpus)
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    auto start = std::chrono::steady_clock::now();
    long long done = 0;
    for (; runs < 0 || done < runs; ++done) {
        // Reads the clock only on every 64th run, so the loop can go up to 64 runs past the limit
        // before it notices.
        if (seconds > 0 && done % 64 == 0 && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= seconds)
            break;
        // A copy, so that the one to four mutations below leave the corpus entry as it was.
        std::string input = corpus[mutator.below(corpus.size())];
        for (size_t count = mutator.below(4) + 1; count > 0; --count)
            mutator.mutate(input);
        if (input.size() > longest)
            input.resize(longest);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        // Keep a few mutants as seeds, so that mutations pile up over time.
        if (mutator.below(100) == 0 && input.size() < 10000) {
            // Up to 1000 entries the corpus grows; after that a new mutant replaces a random
            // entry, which may be one of the original seeds. With the size test above, this bounds
            // the memory that kept mutants take.
            if (corpus.size() < 1000)
                corpus.push_back(std::move(input));
            else
                corpus[mutator.below(corpus.size())] = std::move(input);
        }
    }
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "Done %lld runs in %.0f second(s)\n", done, elapsed);
    return 0;
}
