#pragma once
// The small dialogs of document entry that stand apart from the form: the
// renumbering of a document's positions, the deletion of a document, the
// package's control sum and parameters, and the display variant.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zux::xbase {
class Area;
}

namespace zux::booking {

// PKPRZE: "Przenumerowanie paczki" asks the start number and the step, then
// renumbers the document's positions; true when it did.
bool PKPRZE(xbase::Area& lines, const std::string& nrdow);

// KAS_PA: the position of the record shown in "KASOWANIE POZYCJI:" (or
// "...KOSZTOWEJ:") and, after "Tak", every record of it deleted under the table
// lock, `going` told first which records go (the form finds where to stand).
// False on "Nie", or when the position was deleted from another station.
bool KAS_PA(xbase::Area& lines, uint32_t recno,
            const std::function<void(const std::vector<uint32_t>&)>& going = {});

// PKDEL: after "Kontynuacja" removes every line of the document and its header;
// "Rezygnacja" says "Rezygnacja z kasowania". True when the document is gone.
bool PKDEL(xbase::Area& lines, xbase::Area& headers, const std::string& nrdow);

// The package parameters (Ctrl+F8): "Suma paczki" asks the control sum into
// PACZ_SUM and writes the package's settings file; "Parametry paczki" runs the
// package-parameter dialog. True when the display variant changed (the form is
// drawn again).
bool packageParameters(const std::string& folder);

// Ctrl+F5: flips MEMTYPE and saves the module's settings; when the settings
// file cannot be loaded: "Uwaga :   Zmiany nie zostały zapisane.".
void toggleDisplayVariant();

}  // namespace zux::booking
