// Prints the sentences of a text file, one a line, as the window's parse finds them: a program
// built against the installed library.
#include <clausemill/clausemill.h>

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) try {
    if (argc != 2) {
        std::cerr << "usage: sentences FILE\n";
        return 2;
    }
    const std::string text = clausemill::ReadInputTextFile(argv[1]);  // line breaks now CR LF
    const clausemill::AbbreviationList abbreviations = clausemill::BuiltInAbbreviations();
    clausemill::RecordScanner scanner(text, abbreviations);
    std::vector<clausemill::WordRecord> words(4096);
    std::string sentence;
    auto print = [&sentence] {
        sentence.erase(sentence.find_last_not_of(' ') + 1);  // npos + 1 == 0 clears
        std::cout << sentence << '\n';
        sentence.clear();
    };
    while (const std::size_t count = scanner.Next(words)) {
        for (std::size_t k = 0; k < count; ++k) {
            sentence += words[k].word(text);
            for (const char c : words[k].run(text)) {
                if (c != '\r') sentence += c == '\n' ? ' ' : c;
            }
            if (words[k].eos) print();
        }
    }
    if (!sentence.empty()) print();  // a last sentence without its period
    return 0;
} catch (const std::exception& error) {
    std::cerr << "sentences: " << error.what() << '\n';
    return 1;
}
