#pragma once
// Clausemill's library in one include: the word scanner and its character classes, the
// abbreviation list and the abbreviation step, the one decoder of input bytes and reading text
// files whole, in pieces or a stretch at a time, the parse records of a text and their bulk
// scan; the records' renderings (the report, the other output formats, the summary) with the
// table of formats, the parse run into a report pane and the in-memory pane, the display rule
// and the sample text.
//
// Link Clausemill::report (CMake; it brings Clausemill::parsing) or `pkg-config --libs
// clausemill`, and compile as C++20 or later. Everything is in namespace clausemill.

#include <clausemill/version.h>

#include <clausemill/parsing/abbreviation_list.h>
#include <clausemill/parsing/abbreviation_resolver.h>
#include <clausemill/parsing/char_classes.h>
#include <clausemill/parsing/file_pieces.h>
#include <clausemill/parsing/record_scanner.h>
#include <clausemill/parsing/text_decoder.h>
#include <clausemill/parsing/text_file.h>
#include <clausemill/parsing/text_stream.h>
#include <clausemill/parsing/word_record.h>
#include <clausemill/parsing/word_scanner.h>

#include <clausemill/report/display_rule.h>
#include <clausemill/report/format_runs.h>
#include <clausemill/report/memory_report_pane.h>
#include <clausemill/report/output_formats.h>
#include <clausemill/report/parse_run.h>
#include <clausemill/report/rendering.h>
#include <clausemill/report/report_pane.h>
#include <clausemill/report/report_text.h>
#include <clausemill/report/sample_text.h>
