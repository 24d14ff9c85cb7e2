#pragma once
// Benchmark inputs: the shipped 1 MiB prose corpus (bench/data/sotu_1MiB.txt, see its README)
// and larger texts made from it by repetition, all in memory.

#include <cstddef>
#include <filesystem>
#include <string>

namespace clausemill {

/// Where the shipped corpus lies.
std::filesystem::path CorpusPath();

/// The corpus as the input pane holds it after loading the file (UTF-8, CR LF line breaks).
/// Read on the first call and kept; throws FileOpenError when the file cannot be read.
const std::string& Corpus();

/// A text of `mebibytes` copies of the corpus one after another (each copy 1 MiB less a few
/// hundred bytes; the corpus ends in CR LF, so each copy starts on a new line).
std::string RepeatedCorpus(std::size_t mebibytes);

}  // namespace clausemill
