/*
 * Turns a numeric error code into the Polish sentence shown to the user and written into reports.
 * Zero and the reserved ranges are answered first, then the table is asked, and a code found
 * nowhere gets a general text, so every int has an answer. Nothing is kept between calls except
 * the table itself.
 */
#include "session/errdos.hpp"

#include <map>

#include "platform/eval/text.hpp"

namespace zux::session {

using namespace zux::literals;

std::string ERRDOSDESC(int code) {
  // Built once, on the first call, and constant from then on. Texts with letters outside ASCII
  // carry the _cp suffix and plain ASCII ones go without it; a new text with Polish letters needs
  // it too.
  static const std::map<int, std::string> texts = {
      {1, "Niepoprawny numer funkcji."},
      {2, "Nie znaleziono zbioru."},
      {3, "Błędna scieżka dostępu."_cp},
      {4, "Zbyt dużo otwartych zbiorów."_cp},
      {5, "Zabroniony dostęp (np. atrybut read-only)."_cp},
      {6, "Nieprawidłowa procedura obsługi."_cp},
      {7, "Zniszczony Memory Control Block."},
      {8, "Zbyt mało pamięci."_cp},
      {9, "Nieprawidłowy Memory Block Adress."_cp},
      {10, "Wadliwe środowisko."_cp},
      {11, "Wadliwy format."},
      {12, "Niewłaściwy kod dostępu."_cp},
      {13, "Niepoprawne dane."},
      {14, "; Zarezerwowane."},
      {15, "Błednie wskazano napęd."_cp},
      {16, "Próba usunięcia bieżącego katalogu."_cp},
      {17, "Urządzenie nieidentyczne."_cp},
      {18, "Nie ma więcej zbiorów."_cp},
      {19, "Próba zapisu na dyskietce zabezpieczonej."_cp},
      {20, "Nieznany moduł."_cp},
      {21, "Napęd nie jest gotowy."_cp},
      {22, "Nierozpoznana komenda."},
      {23, "Błąd sumy kontrolnej danych - (CRC)."_cp},
      {24, "Niepoprawna długość wymaganej struktury."_cp},
      {25, "Błąd wyszukania na dysku - (seek)."_cp},
      {26, "Nieznany typ nośnika."_cp},
      {27, "Nie znaleziono sektora."},
      {28, "Brak papieru w drukarce."},
      {29, "Błąd zapisu."_cp},
      {30, "Błąd odczytu."_cp},
      {31, "Ogólne błędy systemu."_cp},
      {32, "Zbiór w użyciu z innego stanowiska (sharing)."_cp},
      {33, "Dane w użyciu z innego stanowiska (lock)."_cp},
      {34, "Nieprawidłowości zmiany dysku."_cp},
      {35, "Niedostępne FCB."_cp},
      {36, "Przepełnienie bufora podziału zbiorów - (sharing)."_cp},
      {50, "Nieobsłużone żądanie sieciowe."_cp},
      {51, "Brak kontaktu ze zdalnym komputerem."},
      {52, "Powtórzony identyfikator sieciowy."_cp},
      {53, "Nieznaleziony identyfikator sieciowy."},
      {54, "Sieć zajęta."_cp},
      {55, "Urządzenie sieciowe nie istnieje."_cp},
      {56, "Przekroczone ograniczenie rozkazu Net BIOS."},
      {57, "Błąd sprzętowy adaptera sieci."_cp},
      {58, "Niepoprawna odpowiedź sieci."_cp},
      {59, "Nierozpoznany błąd sieci."_cp},
      {60, "Niezgodny zdalny adapter."},
      {61, "Przepełnienie kolejki wydruków."_cp},
      {62, "Brak miejsca na zbiór wydruku."_cp},
      {63, "Zbiór wydruku został skasowany."_cp},
      {64, "Identyfikator sieciowy został usunięty."_cp},
      {65, "Brak dostępu."_cp},
      {66, "Niepoprawny typ urządzenia sieciowego."_cp},
      {67, "Nieznaleziony identyfikator sieciowy."},
      {68, "Przekroczone ograniczenie identyfikatora sieciowego."},
      {69, "Przekroczone ograniczenie sesji Net BIOS."},
      {70, "Chwilowo wstrzymane."},
      {71, "Nieakceptowane żądanie sieciowe."_cp},
      {72, "Skierowanie drukarki lub dysku wstrzymane."},
      {80, "Zbiór istnieje."_cp},
      {82, "Błąd dostępu do katalogu."_cp},
      {83, "Błąd przerwania 24."_cp},
      {84, "Zbyt dużo skierowań."_cp},
      {85, "Powtórzone skierowanie."_cp},
      {86, "Błędne hasło."_cp},
      {87, "Błędny parametr."_cp},
      {88, "Błędne dane sieci."_cp},
  };
  // Zero is no error. The empty text lets a caller set its own words around it: ERRDOS makes ";
  // (DOS 0)" of it.
  if (code == 0) return {};
  // The gaps of the table: 37 to 49, 73 to 79 and 81 share the text that the table holds for 14. A
  // code in these ranges added to the table would never be reached while this test stands before
  // the lookup.
  if ((code >= 37 && code <= 49) || (code >= 73 && code <= 79) || code == 81) return "; Zarezerwowane.";
  auto it = texts.find(code);
  // Codes beyond the table, such as 89 or 200, and negative ones end here with the general text.
  // The lookup uses find because the table is constant and must not grow by a missing key.
  return it != texts.end() ? it->second : "Nierozpoznany błąd."_cp;
}

}  // namespace zux::session
