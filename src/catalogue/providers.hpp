#pragma once
// The catalogue entries of the suite's other modules, so that this program can
// open, check and read their tables by number: one provider per module, each
// turning its own numbers into entries (nothing for any other number). The
// providers only build entries; opening, checking and upgrading are the open
// service's, as for the finance tables.
#include <optional>

#include "data/catalogue.hpp"

namespace zux::catalogue {

// Price list.
std::optional<data::CatalogueEntry> TA_CENNIK(int number, const data::LookupNames& names);
// Invoicing (consulted only while the OPUM switch is on).
std::optional<data::CatalogueEntry> TA_FAKTURY(int number, const data::LookupNames& names);
// Customers and contacts.
std::optional<data::CatalogueEntry> TA_KLIENCI(int number, const data::LookupNames& names);
// Correction invoices and notes.
std::optional<data::CatalogueEntry> TA_KOREKTY(int number, const data::LookupNames& names);
// Contracts, offers, pro-forma invoices and orders (only while OPUM is on).
std::optional<data::CatalogueEntry> TA_UMOWY(int number, const data::LookupNames& names);
// Payments and cash.
std::optional<data::CatalogueEntry> TA_ZAPLATY(int number, const data::LookupNames& names);
// Warehouse master data.
std::optional<data::CatalogueEntry> TA_MAGAZYN(int number, const data::LookupNames& names);
// Warehouse documents.
std::optional<data::CatalogueEntry> TA_OBROTY(int number, const data::LookupNames& names);
// Production.
std::optional<data::CatalogueEntry> TA_PRODUKCJA(int number, const data::LookupNames& names);
// HR and payroll.
std::optional<data::CatalogueEntry> TA_KADPLA(int number, const data::LookupNames& names);
// Fixed assets (their numbers shared with invoicing and contracts answer here
// while OPUM is off).
std::optional<data::CatalogueEntry> TA_ST(int number, const data::LookupNames& names);
// Revenue and expense book.
std::optional<data::CatalogueEntry> TA_KPR(int number, const data::LookupNames& names);
// Equipment register.
std::optional<data::CatalogueEntry> TA_KSI(int number, const data::LookupNames& names);
// Vehicle mileage: the mileage rates alone.
std::optional<data::CatalogueEntry> TA_EPP(int number, const data::LookupNames& names);

// Installs the providers in the catalogue (each in its place of the fixed order).
void registerProviders();

// What the program's set-up calls: the providers and the functions their key
// texts and fill rules call by name (catalogue/functions.hpp).
void setupCatalogue();

}  // namespace zux::catalogue
