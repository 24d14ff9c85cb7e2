/*
 * Builds larger benchmark texts from one cached corpus, without rereading the file.
 */
#include "bench/corpus.h"

#include "parsing/text_file.h"

namespace clausemill {

std::filesystem::path CorpusPath() { return CLAUSEMILL_CORPUS; }

const std::string& Corpus() {
    // If the read throws, the next call tries again.
    static const std::string corpus = ReadInputTextFile(CorpusPath());
    return corpus;
}

std::string RepeatedCorpus(std::size_t mebibytes) {
    const std::string& corpus = Corpus();
    std::string text;
    // One allocation holds all copies; zero gives an empty text.
    text.reserve(corpus.size() * mebibytes);
    for (std::size_t i = 0; i < mebibytes; ++i) text += corpus;
    return text;
}

}  // namespace clausemill
