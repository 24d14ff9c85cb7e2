// The native part of the Python package clausemill: the parse of a text from Python, as the
// window and the command line parse it, through the record stream and renderings of report/.
// This file is the module's entry; its types and calls are added by the parts module_parts.h
// lists.

#include <pybind11/pybind11.h>

#include <exception>
#include <memory>
#include <string>

#include "parsing/text_file.h"
#include "python/abbreviation_lists.h"
#include "python/module_parts.h"
#include "python/text_argument.h"
#include "python/tuning_module.h"

namespace py = pybind11;

PYBIND11_MODULE(_clausemill, module) {
    using namespace clausemill;
    module.doc() = "The native part of the clausemill package; use clausemill itself.";
    module.attr("__version__") = CLAUSEMILL_VERSION;

    // Named as the package exports them, so they print and pickle as clausemill.X.
    static py::exception<FileOpenError> fileOpenError(module, "FileOpenError", PyExc_OSError);
    fileOpenError.attr("__module__") = "clausemill";
    // "Cannot open file PATH: REASON", as the command line says it, when a reason is known.
    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown) std::rethrow_exception(thrown);
        } catch (const FileOpenError& error) {
            std::string message = error.what();
            if (!error.reason().empty()) message += ": " + error.reason();
            fileOpenError(message.c_str());
        }
    });

    // The package's own functions (clausemill/__init__.py) wrap the calls, with their
    // documentation.
    python::AddAbbreviationLists(module);
    python::AddWordRecords(module);
    python::AddWordColumns(module);
    python::AddTextCalls(module);
    python::AddPipe(module);
    AddTuningCalls(module, [](const py::handle& value) {
        const std::shared_ptr<python::Abbreviations> list = python::abbreviationsOf(value);
        return std::shared_ptr<const AbbreviationList>(list, &list->sorted);
    });

    // For the module's tests only: small windows and pieces make every case cross their bounds.
    module.def("_set_walk_sizes",
               [](std::size_t windowUnits, std::size_t pieceBytes, std::size_t threadsFrom) {
                   python::SetWalkSizes({windowUnits, pieceBytes, threadsFrom});
               });
}
