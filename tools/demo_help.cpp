/*
 * Adds a set of Polish help texts for the finance module to the help table, leaving alone the ones
 * already there. The texts are built in memory as a list of name, bottom-row summary and F1 text;
 * for each one the table is searched by name and module, and a record is appended only if none is
 * found. Texts shared by many screens are stored once under their own name and pulled in by a "#"
 * line at the end of the others. The table is opened for the run and closed on leaving, with the
 * caller's work area selected again, and the outcome goes back as a flag and a message.
 */
#include "demo_help.hpp"

#include <vector>

#include "data/locks.hpp"
#include "data/open.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"

namespace zux::tools {

using namespace zux::literals;
using eval::Value;

namespace {

// The finance module's number: its texts are found before the general ones.
constexpr int kFinanceModule = 4;
// The help table's catalogue entry and the work area it is opened in.
constexpr int kHelpEntry = 1;

// One help record before it is written: name goes to POLE, summary to LINIA and text to TEKST,
// while SYSTEM is the same for the whole list. The entries are filled by position and all three
// members are strings, so two swapped texts would still compile and end up in the wrong fields.
struct HelpText {
  std::string name;     // the help name the screen asks for (code page 852)
  std::string summary;  // the bottom row (code page 852)
  std::string text;     // the F1 window, CR LF lines; "#" + ten characters includes a text
};

// The keys of document entry, included in the help of every item of its bar.
std::string entryKeys() {
  // Adjacent literals are joined before the suffix applies, so one _cp converts the whole text,
  // including the lines that carry no suffix of their own. Each key is filled with blanks to
  // twelve columns, e.g. two blanks, "Alt+F6" and four blanks, which keeps the descriptions
  // aligned; a new line should keep that width.
  return "Klawisze wprowadzania dowodów:\r\n"_cp
         "  Alt+F6    dopisanie nowego dowodu (numer, dziennik, daty dowodu)\r\n"
         "  Ctrl+F6   zmiana dowodu: przejście do innego dowodu paczki\r\n"_cp
         "  Ctrl+F9   aktualizacja nagłówka bieżącego dowodu\r\n"_cp
         "  Alt+F2    kasowanie bieżącego dowodu\r\n"_cp
         "  Alt+F1    przenumerowanie dowodów paczki\r\n"_cp
         "  Ctrl+F2   kontrola paczki przed jej zaksięgowaniem\r\n"_cp
         "  Ctrl+F4   indeksowanie zbioru paczki\r\n"
         "  Ctrl+F5   zmiana sposobu podświetlania pozycji\r\n"_cp
         "  Ctrl+F7   zmiana paczki\r\n"
         "  Ctrl+F8   parametry dotyczące paczki\r\n"_cp
         "  F2        przejście między nagłówkiem dowodu a jego pozycjami\r\n"_cp
         "  Esc       z pozycji powrót na pasek; \"Zakończ\" kończy pracę z paczką"_cp;
}

// The keys every register's bar answers to, included in the help of its items.
std::string registerKeys() {
  // There is no CR LF after the last line because the items include this text at their very end.
  // As above, the literals form a single string that is converted as a whole.
  return "Pasek ewidencji: strzałki w lewo i w prawo wybierają akcję, Enter ją\r\n"_cp
         "wykonuje, pierwsza litera nazwy akcji wykonuje ją od razu.\r\n"_cp
         "Strzałki w górę i w dół, PgUp, PgDn, Ctrl+PgUp i Ctrl+PgDn przesuwają\r\n"_cp
         "po zapisach ewidencji; F2 przełącza nagłówek i pozycje ewidencji, która\r\n"_cp
         "je ma; F1 pokazuje pomoc, Esc kończy ewidencję."_cp;
}

// Builds the whole list anew on each call. The order of the entries only decides the order in
// which missing records are appended; finding a text later goes by its key, so entries can be
// grouped by screen for the reader.
std::vector<HelpText> demoTexts() {
  // The include line for document entry. It starts with CR LF so that "#" opens a line of its own
  // after the item's text, and the name after it has exactly the ten characters an include takes.
  // That name must stay equal to the EW_KLAWDOW entry below, which holds the shared text; renaming
  // one means renaming the other.
  const std::string entry = "\r\n#EW_KLAWDOW";
  // The same for the registers: the ten characters after "#" name the _L_KLAWISZ entry, whose text
  // comes from registerKeys.
  const std::string reg = "\r\n#_L_KLAWISZ";
  // Names with Polish letters need _cp just as the texts do: in code page 852 "_L_NASTĘPN" is ten
  // bytes, but in UTF-8 it would be eleven and the search key, cut at ten, would lose its last
  // letter. Where an include is added with "+", the literals before it are joined first, so a last
  // piece without a suffix is converted too.
  return {
      // The main menu.
      {"__KONIEC", "Zakończenie pracy z modułem finansowo-księgowym"_cp,
       "Kończy pracę modułu po potwierdzeniu (\"Tak\").\r\n"_cp
       "Dane są zapisywane na bieżąco: przed wyjściem niczego nie trzeba zapisywać."_cp},
      {"FK_DOWODY", "Wprowadzanie dowodów księgowych do paczek i ich księgowanie"_cp,
       "Dowody księgowe wprowadza się do paczek. Paczka to katalog z dowodami,\r\n"_cp
       "które czekają na zaksięgowanie. Po wybraniu \"Wprowadzanie dowodów\"\r\n"_cp
       "program pyta o paczkę (np. katalog \\PK1 instalacji), o miesiąc\r\n"_cp
       "księgowania i identyfikator paczki, potem o nagłówek pierwszego dowodu:\r\n"_cp
       "numer, dziennik i daty. Pozycje dowodu wpisuje się kolejno: konto Wn,\r\n"_cp
       "konto Ma, kwotę i treść. Paczkę sprawdza Ctrl+F2, a księguje\r\n"_cp
       "\"Księgowanie dowodów\" menu dowodów (z uprawnieniem do księgowania).\r\n"_cp
       "W ewidencji dowodów nowy dowód dopisuje Alt+F6."_cp},
      {"FK_KSIEGI", "Księgi rachunkowe: rozrachunki, plan kont, bilans otwarcia, obroty"_cp,
       "Ewidencje ksiąg roku: rozrachunki, bilans otwarcia, plan kont (kartoteka\r\n"_cp
       "sald i obrotów), koszty, podsumowanie konta, obroty miesięczne i roczne\r\n"_cp
       "oraz plan wydatków budżetu. Każda ewidencja ma u dołu ekranu pasek akcji\r\n"_cp
       "(Szukaj, Następny, Poprzedni, Dopisz, ...); na każdej akcji F1 mówi, co robi."_cp},
      {"FK_WYDRUK", "Wydruki: dowody, dzienniki, obroty i salda, rozrachunki, koszty"_cp,
       "Wydruki ze zbiorów miesięcznych (dowody i obroty miesiąca księgowania),\r\n"_cp
       "ze zbiorów rocznych, z kartoteki sald i obrotów, z rozrachunków i kosztów,\r\n"_cp
       "a także Jednolity Plik Kontrolny i e-sprawozdania finansowe.\r\n"_cp
       "Wydruk można obejrzeć na ekranie, wysłać na drukarkę albo zapisać do\r\n"_cp
       "zbioru (tekst, XML, CSV, Excel) - miejsce wybiera się po formularzu."_cp},
      {"FK_RAPORT", "Raporty finansowe użytkownika: naliczanie, wydruk i definiowanie"_cp,
       "Generator raportów: bilans, rachunek wyników i inne raporty według\r\n"_cp
       "definicji użytkownika. Raport najpierw się nalicza (\"Naliczanie raportu\"),\r\n"_cp
       "potem drukuje. Definicje zmienia \"Definiowanie raportu\"."_cp},
      {"FK_PRZETW", "Operacje okresowe: księgowanie, zamknięcie miesiąca i roku"_cp,
       "Operacje na całych okresach: księgowanie paczek, zamknięcie miesiąca\r\n"_cp
       "księgowania i roku. Przed zamknięciem warto wykonać kopię danych."_cp},
      {"AD_WYB_ZDA", "Wybór innego oddziału (firmy) lub zestawu danych (roku)"_cp,
       "Zmienia firmę lub rok, na którym się pracuje, bez wychodzenia z modułu."_cp},
      {"__ADMINIST", "Administracja: parametry, drukarka, kolory, klawisze, hasło, kody"_cp,
       "Parametry modułu i wydruków, drukarki, kolory, makra klawiszy F2..F12,\r\n"_cp
       "hasło użytkownika, wybór roku, obsługa zbiorów i kodów (plan kont,\r\n"_cp
       "słowniki, dzienniki, katalogi paczek)."_cp},

      // The documents menu.
      {"FK_GENKS", "Generator paczki PK z dowodów już zaksięgowanych"_cp,
       "Tworzy paczkę dowodów PK na podstawie dowodów zaksięgowanych."_cp},
      {"PC_PRZEKS", "Przeksięgowania obrotów miesięcznych, rocznych i rozrachunków"_cp,
       "Tworzy dowody przeksięgowań z obrotów miesiąca, roku albo z\r\n"_cp
       "nierozliczonych rozrachunków."_cp},
      {"PC_ZAMK_PK", "Księgowanie paczek dowodów do ksiąg roku"_cp,
       "Księguje paczkę: dowody trafiają do obrotów miesiąca, kartoteki sald\r\n"_cp
       "i obrotów, dzienników i rozrachunków. Paczkę warto przedtem sprawdzić\r\n"_cp
       "klawiszem Ctrl+F2 w ewidencji dowodów."_cp},
      {"PC_PROB_KS", "Próbne księgowanie: wyniki bez zmiany ksiąg"_cp,
       "Księguje paczki na kopiach zbiorów, aby obejrzeć wydruki i raporty\r\n"_cp
       "przed właściwym księgowaniem. Księgi roku się nie zmieniają."_cp},
      {"PC_KASOW", "Kasowanie paczki dowodów PK"_cp,
       "Usuwa wybraną paczkę dowodów po potwierdzeniu."_cp},

      // Document entry: the bar's items, each with the entry keys.
      {"EW_MSZUKAJ", "Szukanie dowodu lub pozycji paczki"_cp, "Szukanie pozycji w paczce." + entry},
      {"EW_MNASTEP", "Następna pozycja lub dowód"_cp, "Przejście do następnej pozycji."_cp + entry},
      {"EW_MPOPRZ", "Poprzednia pozycja lub dowód"_cp, "Przejście do poprzedniej pozycji."_cp + entry},
      {"EW_MDOPISZ", "Dopisanie pozycji do bieżącego dowodu"_cp,
       "Dopisuje pozycję dowodu: konto Wn, konto Ma, kwotę i treść.\r\n"_cp
       "Nowy dowód (nagłówek) dopisuje Alt+F6."_cp +
           entry},
      {"EW_MAKTUAL", "Poprawienie bieżącej pozycji dowodu"_cp, "Zmiana bieżącej pozycji dowodu."_cp + entry},
      {"EW_MKASUJ", "Skasowanie bieżącej pozycji dowodu"_cp,
       "Kasuje bieżącą pozycję po potwierdzeniu; cały dowód kasuje Alt+F2."_cp + entry},
      {"EW_MROZNE", "Inne operacje na dowodach i paczce"_cp, "Inne operacje ewidencji dowodów."_cp + entry},
      {"EW_MWYDRUK", "Wydruk rejestru dowodów paczki"_cp, "Wydruk dowodów wprowadzonej paczki."_cp + entry},
      {"EW_SPECYF", "Przejście między nagłówkiem dowodu a pozycjami"_cp,
       "Przełącza między nagłówkiem dowodu a jego pozycjami (jak F2)."_cp + entry},
      {"EW_MZAKON", "Zakończenie wprowadzania dowodów"_cp,
       "Kończy pracę z paczką; dowody zostają w paczce do zaksięgowania."_cp + entry},
      {"EW_KLAWDOW", "Klawisze wprowadzania dowodów"_cp, entryKeys()},

      // The ledger's registers.
      {"EW_ROZRACH", "Rozrachunki: nierozliczone pozycje kont rozrachunkowych"_cp,
       "U góry konto rozrachunkowe, pod nim jego nierozliczone pozycje.\r\n"_cp
       "F2 przełącza między kontem a pozycjami."_cp +
           reg},
      {"EW_BO", "Bilans otwarcia kont roku"_cp, "Salda otwarcia kont kartoteki sald i obrotów."_cp + reg},
      {"EW_PLANKON", "Plan kont: konta z obrotami i saldami"_cp,
       "Konta roku z bilansem otwarcia, obrotami i saldami; nowe konto dopisuje\r\n"_cp
       "akcja Dopisz." +
           reg},
      {"EW_KOSZTY", "Koszty: rozliczenie kont kosztowych zespołu 4"_cp,
       "Pozycje kosztów jednego konta zespołu 4 naraz; \"Następny\" i\r\n"_cp
       "\"Poprzedni\" przechodzą do innych kont."_cp +
           reg},
      {"EW_PODSKON", "Podsumowanie konta: obroty i salda w miesiącach"_cp,
       "Obroty i salda wybranego konta w kolejnych miesiącach roku."_cp + reg},
      {"EW_OBRMIES", "Obroty miesiąca księgowania"_cp, "Pozycje zaksięgowane w bieżącym miesiącu."_cp + reg},
      {"EW_OBRROCZ", "Obroty roczne: pozycje zamkniętych miesięcy"_cp,
       "Pozycje zaksięgowane w miesiącach już zamkniętych."_cp + reg},
      {"EW_PLANB", "Plan wydatków budżetu i jego wykonanie"_cp,
       "Pozycje planu wydatków z wykonaniem odczytanym z kont."_cp + reg},
      {"_L_SZUKAJ", "Szukanie zapisu ewidencji"_cp, "Szuka zapisu według bieżącego uporządkowania."_cp + reg},
      {"_L_NASTĘPN"_cp, "Następny zapis"_cp, "Przejście do następnego zapisu."_cp + reg},
      {"_L_POPRZED", "Poprzedni zapis", "Przejście do poprzedniego zapisu."_cp + reg},
      {"_L_DOPISZ", "Dopisanie nowego zapisu", "Dopisuje nowy zapis do ewidencji." + reg},
      {"_L_AKTUALI", "Poprawienie bieżącego zapisu"_cp, "Zmiana bieżącego zapisu."_cp + reg},
      {"_L_KASUJ", "Skasowanie bieżącego zapisu"_cp, "Kasuje bieżący zapis po potwierdzeniu."_cp + reg},
      {"_L_GRUPA", "Inne ewidencje grupy i operacje dodatkowe"_cp,
       "Przejście do innych ewidencji grupy i operacji dodatkowych."_cp + reg},
      {"_L_WYDRUKU", "Wydruk zapisów ewidencji"_cp, "Wydruk zapisów ewidencji."_cp + reg},
      {"_L_F-SPEC", "Funkcje specjalne ewidencji"_cp, "Funkcje specjalne bieżącej ewidencji."_cp + reg},
      {"_L_ZAKOŃCZ"_cp, "Zakończenie pracy z ewidencją"_cp, "Zamyka ewidencję."_cp + reg},
      {"_L_KLAWISZ", "Klawisze ewidencji", registerKeys()},

      // The printouts' menus.
      {"WY_ZB_MIES", "Wydruki z obrotów miesiąca księgowania"_cp,
       "Dowody, dzienniki, obroty konta i grup kont z miesiąca księgowania."_cp},
      {"WY_ZB_ROCZ", "Wydruki z obrotów zamkniętych miesięcy roku"_cp,
       "Dowody, dzienniki, obroty konta i grup kont z miesięcy zamkniętych."_cp},
      {"WY_ZB_ROMI", "Wydruki z obrotów rocznych i miesięcznych razem"_cp,
       "Wydruki z obrotów całego roku: miesięcy zamkniętych i bieżącego."_cp},
      {"WY_KSO", "Wydruki z kartoteki sald i obrotów"_cp,
       "Konta analityczne, bilans otwarcia, salda, zestawienia obrotów i sald."_cp},
      {"WY_ROZRACH", "Wydruki z rozrachunków"_cp, "Nierozliczone pozycje, wiekowanie, potwierdzenia sald."_cp},
      {"WY_KOSZTY", "Wydruki kosztów"_cp, "Zestawienia kosztów według kont zespołu 4 i 5."_cp},
      {"WY_SLOW", "Wydruk słowników kont"_cp, "Wydruk słowników wskazanego zakresu."_cp},
      {"FK_SFJPK", "E-sprawozdania finansowe (XML)"_cp,
       "Wprowadzanie danych i zapis sprawozdania finansowego w postaci XML."_cp},

      // The printouts' forms.
      {"ODKONTA", "Pierwsze konto zakresu; puste - od początku planu kont"_cp,
       "Konto, od którego zaczyna się wydruk, wpisane tak jak w dowodzie\r\n"_cp
       "(np. 100). Puste pole: od pierwszego konta.\r\n"_cp
       "Formularz zatwierdza PgDn, Esc rezygnuje."_cp},
      {"DOKONTA", "Ostatnie konto zakresu; puste - do końca planu kont"_cp,
       "Konto, na którym kończy się wydruk (np. 700). Puste pole: do ostatniego\r\n"_cp
       "konta. Formularz zatwierdza PgDn, Esc rezygnuje."_cp},
      {"GRKONT", "Grupa kont: początek numeru kont ujętych w wydruku"_cp,
       "Wydruk obejmie konta zaczynające się od wpisanych znaków (np. 20 -\r\n"_cp
       "konta 201 i 202). Puste pole: wszystkie konta zakresu."_cp},
      {"WY_1_MC", "Miesiąc wydruku"_cp, "Wybór miesiąca, za który powstaje wydruk."_cp},
      {"WY_2_MC", "Miesiące wydruku"_cp, "Wybór miesięcy, za które powstaje wydruk."_cp},
      {"_WO_WYKONA", "Wykonanie wydruku z bieżącymi ustawieniami"_cp, "Wykonuje wydruk."},
      {"_WO_STANDA", "Wybór zapisanego zestawu ustawień wydruku"_cp,
       "Standard to zapisany zestaw warunków, uporządkowania i typu wydruku."_cp},
      {"_WO_FILTR", "Warunki wyboru zapisów do wydruku"_cp, "Wydruk obejmie tylko zapisy spełniające warunki."_cp},
      {"_WO_PORZĄD"_cp, "Kolejność zapisów na wydruku"_cp, "Wybór uporządkowania wydruku."_cp},
      {"_WO_REZYGN", "Rezygnacja z wydruku", "Wraca bez wydruku."},

      // The financial reports.
      {"GR_WYDRUK", "Wydruk naliczonego raportu finansowego"_cp,
       "Wybór raportu i jego wydruk; raport trzeba wcześniej naliczyć."_cp},
      {"GR_NALICZ", "Naliczanie raportu finansowego za wybrany okres"_cp,
       "Oblicza pozycje raportu z kont roku według definicji raportu."_cp},
      {"GR_DEF", "Definiowanie raportów finansowych"_cp,
       "Definicje raportów: pozycje, formuły na kontach i obraz strony."_cp},
  };
}

// The record of the name and module in the help table's order, if any.
bool holds(xbase::Area& help, const std::string& name, int module) {
  // The key is built to the fixed width of the order: the name filled with blanks or cut to ten
  // bytes, then the module in two places. For "GR_DEF" and module 4 that is the six letters, four
  // blanks and " 4", twelve bytes in all. Without the filling, the module would stand right behind
  // a short name and the search would miss the record.
  std::string key = text::padRight(name, 10, ' ').substr(0, 10);
  // The seek also moves the table's record pointer, so a caller can't count on staying on the
  // record it was on before.
  return help.seek(Value(key + text::padLeft(std::to_string(module), 2)));
}

}  // namespace

// Can be run again on a table already filled: names found are skipped, so nothing is doubled and a
// text edited in the table is kept. It also means that changing a text in the list above does not
// reach a table that already has that name.
DemoResult createDemoHelp() {
  DemoResult r;
  xbase::Workspace& ws = xbase::workspace();
  // Noted before the open, since opening and selecting the help table changes the current work
  // area.
  const int caller = ws.current();
  // A failed open returns before the guard below exists, so nothing is closed that this function
  // did not open.
  if (!data::TAVOOPEN(kHelpEntry, {}, "AP")) {
    r.message = "Nie można utworzyć tabeli pomocy TAVOHELP.DBF w "_cp + os::root();
    return r;
  }
  // From here on each way out, the early return in the loop included, closes the help table and
  // then goes back to the caller's area. The selection comes last so that the closing cannot leave
  // another area current.
  os::ScopeGuard close([&ws, caller] {
    data::TAVOCLOSE(kHelpEntry);
    ws.select(caller);
  });
  // The table is looked up by its alias and the result is used at once, so this relies on the open
  // above having put it under exactly this name.
  xbase::Area& help = *ws.find("TAVOHELP");
  // ADDREC is given no table, so the help table has to be the selected area before the loop
  // starts.
  ws.select(help.number());
  int added = 0;
  // The list is a temporary, but the loop keeps it alive until its end, so the references to its
  // entries stay valid.
  for (const HelpText& t : demoTexts()) {
    // The look-up uses the same module number that is written to SYSTEM below. If the two
    // differed, the records would not be found again and each run would append the full list once
    // more.
    if (holds(help, t.name, kFinanceModule)) continue;
    // When a record can't be appended, the work stops at that text and names it in the message.
    // Records committed earlier stay in the table, and a later run skips them and goes on with the
    // missing ones.
    if (!data::ADDREC(false)) {
      r.message = "Nie można dopisać tekstu pomocy "_cp + t.name;
      return r;
    }
    help.put("POLE", Value(t.name));
    help.put("SYSTEM", Value(kFinanceModule));
    help.put("LINIA", Value(t.summary));
    help.put("TEKST", Value(t.text));
    // Written out before the lock is released, so that other users of the table don't get hold of
    // a half-filled record.
    help.commit();
    help.unlock();
    ++added;
  }
  // Set only after the whole list has been gone through, also when there was nothing to add.
  r.ok = true;
  // Counts the records appended in this run, not those in the table: if only "GR_DEF" was missing
  // the message ends in "1.", and a second run straight after ends in "0.".
  r.message = "Teksty pomocy: "_cp + std::to_string(added) + ".";
  return r;
}

}  // namespace zux::tools
