// The table of output formats against everything that lists the formats: --help, the option
// parser's message, the window's save dialog, the manual and the bash completion. A format
// added to the table, or a list changed by hand, fails here until they all agree.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "report/output_formats.h"
#include "ui/report_export.h"

namespace clausemill {
namespace {

std::string readSource(const std::string& path) {
    std::ifstream in(std::string(CLAUSEMILL_SOURCE_DIR) + "/" + path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> tableNames() {
    return {OutputFormatNames.begin(), OutputFormatNames.end()};
}

/// Every match of pattern's first group in text, in order.
std::vector<std::string> captures(const std::string& text, const std::string& pattern) {
    const std::regex expression(pattern);
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), expression);
         it != std::sregex_iterator(); ++it) {
        found.push_back((*it)[1].str());
    }
    return found;
}

TEST(FormatTable, HelpAndTheOptionParserListEveryFormatInOrder) {
    const std::string help = HelpText();
    const std::size_t from = help.find("--format=FORMAT");
    const std::size_t to = help.find("start, end:", from);
    ASSERT_NE(to, std::string::npos);
    const std::string block = help.substr(from, to - from);
    EXPECT_EQ(captures(block, "\n {26}([a-z]+) +"), tableNames()) << block;
    for (const OutputFormatInfo& info : OutputFormats) {
        // The help's first line beside the name; further lines under it.
        const std::string firstLine(info.help.substr(0, info.help.find('\n')));
        EXPECT_NE(block.find(std::string(info.name) + std::string(11 - info.name.size(), ' ') +
                             firstLine + "\n"),
                  std::string::npos)
            << info.name;
    }
    try {
        ParseCommandLine({"--format=none"});
        ADD_FAILURE() << "an unknown format was taken";
    } catch (const UsageError& error) {
        EXPECT_EQ(captures(error.what(), "(?:use |, | or )([a-z]+)"), tableNames()) << error.what();
    }
}

TEST(FormatTable, SaveDialogFiltersAreTheFormatsFileTypes) {
    const QStringList filters = SaveFilters();
    ASSERT_EQ(filters.size(), static_cast<qsizetype>(SaveFormats.size()));
    for (std::size_t k = 0; k < SaveFormats.size(); ++k) {
        const std::string_view type = InfoOf(SaveFormats[k].rendering).fileType;
        EXPECT_FALSE(type.empty()) << k;
        EXPECT_EQ(filters[static_cast<qsizetype>(k)].toStdString(), std::string(type));
        // Each of its patterns' suffixes names the format back.
        for (const std::string& suffix : captures(std::string(type), "\\*\\.([a-z0-9]+)")) {
            EXPECT_EQ(SaveFormatOfName(QString::fromStdString("r." + suffix)),
                      SaveFormats[k].format)
                << suffix;
        }
    }
}

TEST(FormatTable, ManualAndCompletionListEveryFormatInOrder) {
    const std::string manual = readSource("man/clausemill-report.1");
    const std::size_t formats = manual.find("\n.SH FORMATS\n");
    ASSERT_NE(formats, std::string::npos);
    const std::string section = manual.substr(formats, manual.find("\n.PP\n", formats) - formats);
    EXPECT_EQ(captures(section, "\n\\.TP\n\\.B ([a-z]+)\n"), tableNames()) << section;
    // The option's own list, '.BR report " (the default), " jsonl ", " ...' up to "see": the
    // names are the words outside the quotes.
    const std::size_t option = manual.find("What to write:\n");
    ASSERT_NE(option, std::string::npos);
    const std::size_t from = option + std::string_view("What to write:\n").size();
    const std::string list = manual.substr(from, manual.find("\nsee\n", from) - from);
    const std::string names = std::regex_replace(list, std::regex("\"[^\"]*\"|\\.BR|;"), " ");
    EXPECT_EQ(captures(names, "([a-z]+)"), tableNames()) << list;

    const std::string completion = readSource("completion/clausemill-report.bash");
    const std::vector<std::string> offered = captures(completion, "local formats='([a-z ]+)'");
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(captures(offered.front() + " ", "([a-z]+) "), tableNames());
}

}  // namespace
}  // namespace clausemill
