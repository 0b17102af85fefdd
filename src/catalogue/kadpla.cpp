// The HR and payroll module's tables: employees, descriptions, codes,
// calendars, families, absences, holidays, the monthly payroll files, payroll
// summaries, tax offices, forms and employment contracts.
#include "catalogue/providers.hpp"
#include "catalogue/rows_internal.hpp"

namespace zux::catalogue {

namespace {

// The default folder in each row below except 166 and 215. It stands second in the pair, after the
// name of the variable that can give another folder (DIRSYS, DIRPS, DIRTY, DIRMP, DIRPL or DIRKA).
// Rows 153, 154 and 304 leave the variable name empty.
const char* const kPayroll = "\\RV\\KADPLA\\";
// Default folder of the two description tables, 166 and 215. They name DIRSYS just as most payroll
// rows do, so the default belongs to the row and cannot be derived from the variable.
const char* const kInstallation = "\\RV\\INSTAL\\";

// The insurance title: its first four characters, then whether the employee is
// retired and his degree of disability (the column was widened from four to six).
const char* const kTitleFill =
    "((LEFT(TYTUB, 4) + IIF((EMERYT == \"T\"), \"1\", \"0\")) + STR(IIF((INWALIDA == 0), 0, (4 - INWALIDA)), 1))";

// The employees as this program reads them (the mail sender's addresses).
// TYTUB stands once, as the six characters it was widened to.
data::FieldTemplate employees() {
  // The fills are expression texts for the evaluator, not C++ code. POZOSTAJE counts up to d_zw
  // when ZWOLN is "T" and up to today's date otherwise, so the same record can get another number
  // on another day. TYTUB is built from its own old value: "0110" with EMERYT "T" and INWALIDA 1
  // becomes "0110" + "1" + "3", that is "011013". The last part has room for one digit, which
  // holds for INWALIDA from 0 to 4.
  return {C("NRRACH", 40),
          C("BANK", 40),
          N("URLDOD", 2),
          N("POZOSTAJE", 4, 0, "FIELD->URLOP-LiczUrlNal(FIELD->latan,FIELD->d_st,if(FIELD->ZWOLN=='T',FIELD->d_zw,date()),FIELD->urldod)"),
          N("PROC3FILAR", 5, 2),
          N("KWOT3FILAR", 13, 2),
          C("PPE", 1, "\"N\""),
          C("ROCZPODST", 1),
          C("TYTUB", 6, kTitleFill),
          C("WOJEWOD", 20),
          C("POWIAT", 20),
          C("KALEN", 3, "\"S\""),
          L("PROPURL", ".F."),
          C("KASACH", 3),
          C("NAZWISKO", 31),
          C("NRDOM", 7),
          C("NRMIE", 4),
          N("URLOPZ", 2),
          N("FP", 5, 2),
          N("FO", 5, 2),
          N("UBEZ", 13, 2),
          N("URLDOT", 2),
          N("POZOSTRBG", 7, 2),
          N("URLOPZRBG", 6, 2),
          N("PWPISOWE", 13, 2),
          C("PWLP", 6),
          N("PSKLADKA", 13, 2),
          C("PSLP", 6),
          N("PWKLAD", 13, 2),
          D("DO_DWYD"),
          D("DO_WA"),
          C("KKOD", 5),
          C("KMIASTO", 20),
          C("KULICA", 25),
          C("KNRDOM", 7),
          C("KNRMIE", 4),
          C("NR_UZYTK", 2),
          D("DATAPOCZ"),
          L("ZGODA"),
          N("URLDODRBG", 7, 2),
          C("NRDOK3", 15),
          C("NRDOK4", 15),
          C("ZKOD", 5),
          C("ZGMINA", 25),
          C("ZMIASTO", 20),
          C("ZULICA", 25),
          C("ZNRDOM", 7),
          C("ZNRMIE", 4),
          C("WSPDOCH", 1),
          N("EMEPRPL", 5, 2),
          N("EMEPRUB", 5, 2),
          N("RENPRPL", 5, 2),
          N("RENPRUB", 5, 2),
          N("WYPPR", 5, 2),
          N("CHORPR", 5, 2),
          N("ZDROPPR", 5, 2),
          N("ZDROPR", 5, 2),
          C("FPMIN", 1),
          C("FPZWOD", 6),
          C("FPZWDO", 6),
          N("FPZWILMC", 3),
          C("FPZWZLEC", 1),
          C("FEP", 1),
          N("FEPPR", 5, 2),
          C("CZYNIP", 1),
          C("EMAIL", 50),
          C("FPZWOD2", 6),
          C("FPZWDO2", 6),
          C("FPZWOD3", 6),
          C("FPZWDO3", 6),
          C("FPZWOD4", 6),
          C("FPZWDO4", 6),
          C("FPZWOD5", 6),
          C("FPZWDO5", 6),
          C("REZYDENT", 1),
          C("PASPWZUS", 1),
          C("AKRAJ", 15),
          C("KKRAJ", 15),
          C("ZKRAJ", 15),
          C("CZYUM", 1)};
}

// Payroll rates are percentages as the employees' rates are (N5.2); payroll
// amounts are as wide as the employees' amounts (N13.2); a copy of another
// column is as wide as that column.
data::TemplateField rate(const char* name, const char* fill) { return N(name, 5, 2, fill); }
// Thirteen characters include the decimal point and two decimals, so the largest amount that fits
// is 9999999999.99, and a minus sign costs one more digit.
data::TemplateField amount(const char* name, const char* fill) { return N(name, 13, 2, fill); }
// The source column's name is passed twice: once to take the width from and once as the fill,
// since a bare column name is itself an expression. For this reason `from` must be a plain column
// name; a calculation would do as a fill but names no column to measure.
data::TemplateField copyOf(const char* name, const char* from) { return N(name, from, from); }

// Fills ZUS in both the monthly payroll and the summaries. ZasMem(6) applies when INWALIDA is 0
// and ZasMem(9) for any other degree. The summaries split this rate further into PRZUS, FP and FO,
// so a change here moves those three as well.
const char* const kSocialRate = "IIF((INWALIDA == 0), ZasMem(6), ZasMem(9))";
// The lower bound keeps the base from going negative: 1000 from f_podstZUS() less 1200 in
// U3FPODSTKW gives 0, not -200. FPKWOTA and FOKWOTA in the summaries spell out the same expression
// inside their own fills, so change all of them together, or the stored PODSTEM no longer matches
// the amounts.
const char* const kInsuranceBase = "MAX(0, (f_podstZUS() - U3FPODSTKW))";

// The disability and pension rates, each paid half by the employee, half by the employer.
data::FieldTemplate halfRates() {
  // Each of the four source rates fills two columns with the same expression, so both halves round
  // the same way. An even rate such as 6.50 splits into 3.25 and 3.25. An odd hundredth does not:
  // 6.51 halves to 3.255, both columns round alike, and their sum differs from the rate by 0.01.
  return {rate("URENPRUB", "XROUND((URENTAPR / 2), 2)"), rate("URENPRPL", "XROUND((URENTAPR / 2), 2)"),
          rate("ZRENPRUB", "XROUND((ZRENTAPR / 2), 2)"), rate("ZRENPRPL", "XROUND((ZRENTAPR / 2), 2)"),
          rate("UEMEPRUB", "XROUND((UEMERYTPR / 2), 2)"), rate("UEMEPRPL", "XROUND((UEMERYTPR / 2), 2)"),
          rate("ZEMEPRUB", "XROUND((ZEMERYTPR / 2), 2)"), rate("ZEMEPRPL", "XROUND((ZEMERYTPR / 2), 2)")};
}

// The tax advances of each kind of income.
data::FieldTemplate taxAdvances() {
  // The income is rounded to a whole number before the percentage is applied, and the product is
  // not rounded in the expression. With ZASCHORF 1000.40, WCHORF 200.30 and PROC_POD 12, 1200.70
  // becomes 1201 and PDBZASF is 144.12. Rounding after the multiplication would give other
  // advances. PROC_POD serves the first four columns, PROC_ZLE serves PDBZLEC and PROC_UM serves
  // PDBUM. PDBO_INNE and PDBUM have no lower bound, so a negative income gives a negative advance
  // there.
  return {amount("PDBWYN", "max(0,xround(abs(f_pdpodst())-FIELD->kwot_kup,0))*FIELD->proc_pod/100"),
          amount("PDBZASF", "((MAX(0, XROUND((ZASCHORF + WCHORF), 0)) * PROC_POD) / 100)"),
          amount("PDBZAS",
                 "((MAX(0, XROUND(((((((((ZASCHOR + DCHOR) + WCHOR) + ZASOPIE) + ZASMACIE) + ZASREHAB) + WREHAB) + "
                 "ZASWYROW) + WWYROW), 0)) * PROC_POD) / 100)"),
          amount("PDBO_INNE", "((XROUND((O_INNEPRZY + E_INNEPRZY), 0) * PROC_POD) / 100)"),
          amount("PDBZLEC",
                 "((MAX(0, XROUND(((((ZLEC - ZEMERYTUB) - ZRENTAUB) - ZCHORKW) - KYUZPRZY), 0)) * PROC_ZLE) / 100)"),
          amount("PDBUM", "((XROUND((UM_KWOTA - KY_UM), 0) * PROC_UM) / 100)")};
}

// The health insurance and the rest both payroll tables close with.
data::FieldTemplate closing() {
  // The type is written out because a bare braced list cannot be an operand of +. In the copies
  // the new column comes first and its source second; names such as UZDROPPR and UZDROPR differ by
  // one letter, so swapping them is easy to miss. PODZAO and WYNZAO get the same constant in each
  // record filled.
  return data::FieldTemplate{amount("ZPODSTEM", "(ZLEC - Z3FPODSTKW)"), copyOf("WYCHPZDPOD", "WYCH"),
                             copyOf("UZDROPPR", "UZDROPR"),          copyOf("UZDROPKW", "UZDROKW"),
                             copyOf("ZZDROPPR", "ZZDROPR"),          copyOf("ZZDROPKW", "ZZDROKW"),
                             N("PODZAO", 1, 0, "1"),                 N("WYNZAO", 1, 0, "2")} +
         halfRates();
}

// Kept apart from closing() because the two payroll tables place these columns earlier, ahead of
// their tax advances.
data::FieldTemplate otherInsurance() {
  // UZDROKWNAL and ZZDROKWNAL start from the same sources as UZDROPKW and ZZDROPKW in closing(),
  // so after a fill the two columns of each pair are equal.
  return {amount("ZM_ZUSINNE", "(R_INNEPRZY + P_INNEPRZY)"), copyOf("UZDROKWNAL", "UZDROKW"),
          copyOf("ZZDROKWNAL", "ZZDROKW")};
}

// The payroll summaries.
data::FieldTemplate summaries() {
  // PRZUS, FP and FO split ZUS so that they add up to it again. With ZUS 48.30 and ZasMem(7) 2.45,
  // PRZUS is int(45.85) = 45, FP is 2.45 and FO is the remaining 0.85; a ZUS of 0 makes all three
  // 0. The list puts each rate ahead of the fields that read it. PROC_POD reads PLASUM->rmwypl
  // through the alias given in row 163, so renaming that alias breaks the fill. STUW is the first
  // digit of the four-character year, "2" for 2003, and leads the PLASUMR key.
  return data::FieldTemplate{copyOf("URL_NADG", "NADGODZ"),
                             rate("ZUS", kSocialRate),
                             rate("PRZUS", "IIF((ZUS == 0), 0, int(FIELD->ZUS-ZasMem(7)))"),
                             rate("FP", "IIF((ZUS == 0), 0, ZasMem(7))"),
                             rate("FO", "IIF((ZUS == 0), 0, ((ZUS - PRZUS) - FP))")} +
         otherInsurance() +
         data::FieldTemplate{rate("PROC_POD", "PodMem(8,,StuRok(PLASUM->rmwypl))[1]"),
                             rate("PROC_ZLE", "IIF((ZLEC > 0), PodMem(9,,StuRok(FIELD->rmwypl)), 0)"),
                             rate("PROC_UM", "IIF((UM_KWOTA > 0), PodMem(9,,StuRok(FIELD->rmwypl)), 0)")} +
         taxAdvances() +
         data::FieldTemplate{amount("FPKWOTA", "((MAX(0, (f_podstZUS() - U3FPODSTKW)) * FP) / 100)"),
                             amount("FOKWOTA", "((MAX(0, (f_podstZUS() - U3FPODSTKW)) * FO) / 100)"),
                             amount("FPZLKWOTA", "((MAX(0, (ZLEC - Z3FPODSTKW)) * PRZLFP) / 100)"),
                             amount("FOZLKWOTA", "((MAX(0, (ZLEC - Z3FPODSTKW)) * PRZLGF) / 100)"),
                             amount("PODSTEM", kInsuranceBase),
                             C("STUW", 1, "left(str(StuRok(FIELD->rmwypl),4),1)")} +
         closing();
}

// A month's payroll.
data::FieldTemplate monthlyPayroll() {
  // A named list, because the loop below appends to it. Unlike the summaries, FP and FO come
  // straight from ZasMem(7) and ZasMem(8), with no test for a ZUS of 0 and no PRZUS column.
  data::FieldTemplate t = {copyOf("URL_NADG", "NADGODZ"), rate("ZUS", kSocialRate), rate("FP", "ZasMem(7)"),
                           rate("FO", "ZasMem(8)")};
  // The bases of the sickness, care, maternity, rehabilitation and
  // compensation benefits: a day's pay.
  for (const char* base : {"PODCHF", "PODWCHF", "PODZCH", "PODDCH", "PODWCH", "PODZOP", "PODZMAC", "PODZREH",
                           "PODWREH", "PODZWYR", "PODWWYR"})
    t.push_back(amount(base, "(PODSTWYM / 30)"));
  // The eleven benefit bases in t each hold a thirtieth of PODSTWYM: 3000.00 gives 100.00. The tax
  // advances read PROC_POD, PROC_ZLE and PROC_UM, which the summaries add themselves but this
  // template does not list. PODSTEM uses the same expression as in the summaries, so both tables
  // state one base for the same figures.
  return t + otherInsurance() + taxAdvances() +
         data::FieldTemplate{amount("PODSTEM", kInsuranceBase), amount("ZO_PODST", "ZasOpMem(1)"),
                             C("ZLECR", 1, "\"T\"")} +
         closing();
}

// The marks of a payroll component: insured, health, sickness and income tax;
// an addition ("+") is marked, a deduction not.
const char* const kInsured = "IIF((WSK == \"+\"), \"N\", \" \")";
// Unlike the other marks this one is no constant: an addition takes over the value of the record's
// own P_I, a deduction gets a blank.
const char* const kHealth = "IIF((WSK == \"+\"), P_I, \" \")";
// The same text as the insured mark, under its own name so that one can change without the other.
const char* const kSickness = "IIF((WSK == \"+\"), \"N\", \" \")";
// The result is one character in either case, a blank for a deduction, which fits the width 1 of
// P_PIT.
const char* const kIncomeTax = "IIF((WSK == \"+\"), \"W\", \" \")";

// The marks of a month's component records, table 159. Table 160 lists the same four in
// componentTypes(), between its other columns, so a new mark has to be added in both places.
data::FieldTemplate componentMarks() {
  // The conditions test WSK of the record being filled, so the marks depend on the sign stored in
  // that record and not on a lookup in the component types.
  return {C("P_ST", 1, kInsured), C("P_ZDR", 1, kHealth), C("P_CHOR", 1, kSickness), C("P_PIT", 1, kIncomeTax)};
}

// The payroll component types; the percentage as wide as the payroll rates,
// with room for 100.
data::FieldTemplate componentTypes() {
  // F_STPROC() also changes the record: a STAWKA of -12.50 is set to 0 and 12.50 becomes
  // STAWKAPROC. If STAWKA is not negative, the value already in STAWKAPROC is kept, so a second
  // pass over a converted record leaves the percentage alone. Width 6 with two decimals holds
  // 100.00, which takes six characters and would not fit the five of rate(). In P_URL the letters
  // change meaning: RODZAJ "N" gives "T", anything else gives "N".
  return {C("P_URL", 1, "IIF((RODZAJ == \"N\"), \"T\", \"N\")"),
          N("STAWKAPROC", 6, 2, "F_STPROC()"),
          C("P_ST", 1, kInsured),
          C("P_ZDR", 1, kHealth),
          C("PRZEP", 1, kNo),
          C("P_CHOR", 1, kSickness),
          C("P_PIT", 1, kIncomeTax)};
}

// Builds the table at the first call and hands out the same object afterwards. The template
// functions above run once, during that construction.
const RowTable& rows() {
  // Slots are positional, so rows 150 and 237 write nullptr, and 237 also an empty template, just
  // to reach the memo file at the end. Index keys are stored texts evaluated on the records; a
  // column's width or name cannot change without looking at the keys that use it. DESCEND reverses
  // the order: in DRNRROK.NTX an employee's 2003 comes before his 2002. A text after `false`
  // limits the index to matching records, as AKTYWNY blank does for KODYAKT.NTX. Files named
  // Lrrmmss are patterns, not real names.
  static const RowTable r(Rows{
      {150, "PRACOW", "PERSONEL.DBF", {"DIRSYS", kPayroll}, "00_ZA2",
       {{"PRNREK.NTX", "FIELD->ZWOLN+FIELD->NREWID"},
        {"PRNAZK.NTX", "FIELD->ZWOLN+FIELD->NAZWISKO+FIELD->IMIE"},
        {"PRDNAZK.NTX", "FIELD->ZWOLN+FIELD->DZIAL+FIELD->NAZWISKO"},
        {"PRNREP.NTX", "FIELD->AKTYWNY+FIELD->NREWID"},
        {"PRNAZP.NTX", "FIELD->AKTYWNY+FIELD->NAZWISKO+FIELD->IMIE"},
        {"PRDNRP.NTX", "FIELD->AKTYWNY+FIELD->DZIAL+FIELD->NREWID"},
        {"PRDNAZP.NTX", "FIELD->AKTYWNY+FIELD->DZIAL+FIELD->NAZWISKO"},
        {"PRNREWID.NTX", "FIELD->NREWID"},
        {"PRNAZWIM.NTX", "FIELD->NAZWISKO+FIELD->IMIE"}},
       employees(), nullptr, "PERSONEL.DBT"},
      {166, "OPISY", "OPISY.DBF", {"DIRSYS", kInstallation}, "00_ZA3", {{"OPISY.NTX", "FIELD->KOLEJN"}}},
      {215, "OPISYPL", "OPISYPL.DBF", {"DIRSYS", kInstallation}, "00_ZA3", {{"OPISYPL.NTX", "FIELD->KOLEJN"}}},
      {164, "KODY", "KODY.DBF", {"DIRSYS", kPayroll}, "00_ZA2",
       {{"KODY.NTX", "STR(FIELD->TYPKO,2)+FIELD->KOD"},
        {"KODYZUS.NTX", "STR(FIELD->TYPKO,2)+FIELD->DODAT"},
        {"KODYAKT.NTX", "STR(FIELD->TYPKO,2)+FIELD->KOD", false, "FIELD->AKTYWNY=\" \""},
        {"KODYLP.NTX", "STR(FIELD->TYPKO,2)+FIELD->LP+FIELD->KOD", false, "FIELD->AKTYWNY=\" \""}}},
      {236, "DEFES", "DEFES.DBF", {"DIRSYS", kPayroll}, "00_ZA2", {{"DEFES.NTX", "FIELD->NRES"}}},
      {237, "EWIDEF", "EWIDEF.DBF", {"DIRSYS", kPayroll}, "00_ZA2",
       {{"EWIDEFKO.NTX", "FIELD->NRES+FIELD->NREWID+STR(DESCEND(DATA1ES))"},
        {"EWIDEFNE.NTX", "FIELD->NREWID+FIELD->NRES+STR(DESCEND(DATA1ES))"}},
       {}, nullptr, "EWIDEF.DBT"},
      {241, "FORMUL", "KAFORMUL.DBF", {"DIRSYS", kPayroll}, "00_ZA2",
       {{"KAFORMKP.NTX", "FIELD->FORMULARZ+FIELD->PLIKF", false, "FIELD->KADRY"},
        {"KAFORMKN.NTX", "FIELD->FORMULARZ+upper(FIELD->NAZWAF)", false, "FIELD->KADRY"},
        {"KAFORMPP.NTX", "FIELD->FORMULARZ+FIELD->PLIKF", false, "FIELD->PLACE"},
        {"KAFORMPN.NTX", "FIELD->FORMULARZ+upper(FIELD->NAZWAF)", false, "FIELD->PLACE"}}},
      {167, "USKARB", "USKARB.DBF", {"DIRSYS", kPayroll}, "00_ZA2",
       {{"USKOD.NTX", "FIELD->KODUS"}, {"USMIASTO.NTX", "FIELD->MIASTO"}}},
      // A working day of eight hours.
      {171, "KALENGR", "KALENGR.DBF", {"DIRSYS", kPayroll}, "00_KAL", {{"KALENGR.NTX", "FIELD->GRUPA"}},
       {N("DOBRBG", 5, 2, "8")}},
      // The calendar group as wide as the employees' calendar group.
      {165, "KALEN", "KALEN.DBF", {"DIRSYS", kPayroll}, "00_KAL", {{"KALEN.NTX", "FIELD->GRUPA+DTOS(FIELD->DZIEN)"}},
       {C("GRUPA", 3, "\"S\"")}},
      {156, "RODZINA", "RODZINA.DBF", {"DIRSYS", kPayroll}, "00_ZA2", {{"RONRE.NTX", "FIELD->NREWID"}},
       {C("DODREH", 1, kNo), C("DODWYP", 1, kNo), C("DODDOJ", 1, kNo), C("ULGAPROR", 1, kNo)}},
      {158, "POPZ", "POPZ.DBF", {"DIRSYS", kPayroll}, "00_ZA2", {{"POPZ.NTX", "FIELD->NREWID+DTOS(FIELD->DATAP)"}}},
      {155, "ABSENC", "ABSENC.DBF", {"DIRSYS", kPayroll}, "00_ZA2",
       {{"ABDAT.NTX", "FIELD->NREWID+DTOS(FIELD->DATA1)"},
        {"ABDATD.NTX", "FIELD->NREWID+STR(DESCEND(FIELD->DATA1))"}}},
      {179, "URLOP", "URLOP.DBF", {"DIRSYS", kPayroll}, "00_ZA2",
       {{"URLOP.NTX", "FIELD->NREWID+STR(DESCEND(FIELD->DURLOD))"},
        {"URLOPK.NTX", "FIELD->NREWID+FIELD->KODU+STR(DESCEND(FIELD->DURLOD))"},
        {"URLOPR.NTX", "FIELD->NREWID+FIELD->KODU+FIELD->RECZNIE+STR(DESCEND(FIELD->DURLOD))"}},
       {C("SPROZL", 1, "IIF((TRIM(KODU) == \"BZ\"), \"G\", \" \")")}},
      {157, "POPS", "POPS.DBF", {"DIRPS", kPayroll}, "00_ZA2",
       {{"POPS.NTX", "FIELD->NREWID+STR(DESCEND(FIELD->D_WYNZAS))"}}},
      {52, "POPI", "POPI.DBF", {"DIRPS", kPayroll}, "00_ZA2", {{"POPI.NTX", "FIELD->NREWID+STR(DESCEND(FIELD->DINVOD))"}}},
      {226, "KZP", "KZP.DBF", {"DIRSYS", kPayroll}, "00_ZA2", {{"KZP.NTX", "FIELD->NREWID+STR(DESCEND(FIELD->DPOZOD))"}}},
      {151, "DANEROKU", "DANEROKU.DBF", {"DIRSYS", kPayroll}, "00_ZA2",
       {{"DRNRROK.NTX", "FIELD->NREWID+DESCEND(STR(FIELD->ROK,4))"},
        {"DRROKNR.NTX", "DESCEND(STR(FIELD->ROK,4))+FIELD->NREWID"}}},
      {163, "PLASUM", "PLASUM.DBF", {"DIRSYS", kPayroll}, "00_ZA2",
       {{"PLASUMI.NTX", "_FIELD->NREWID+_FIELD->STU+_FIELD->RRMM+_FIELD->SLP"},
        {"PLASUMM.NTX", "_FIELD->STU+_FIELD->RRMM+_FIELD->SLP"},
        {"PLASUMN.NTX", "_FIELD->NREWID+DESCEND(_FIELD->STU+_FIELD->RRMM+_FIELD->SLP)"},
        {"PLASUMW.NTX", "_FIELD->NREWID+_FIELD->STUW+_FIELD->RMWYPL+_FIELD->SLP"},
        {"PLASUMR.NTX", "_FIELD->STUW+_FIELD->RMWYPL+_FIELD->SLP"}},
       summaries()},
      {160, "TY", "TYPY.DBF", {"DIRTY", kPayroll}, "00_ZA2", {{"TYPY.NTX", "_FIELD->WSK+_FIELD->RODZAJ+_FIELD->TYP"}},
       componentTypes()},
      // A month's payroll files: the caller passes the month's names.
      {162, "MP", "Lrrmmss.DBF", {"DIRMP", kPayroll}, "00_ZA2",
       {{"Lrrmmssi.NTX", "FIELD->NREWID"},
        {"Lrrmmssn.NTX", "FIELD->NAZWISKO+FIELD->IMIE"},
        {"Lrrmmssj.NTX", "FIELD->DZIAL+FIELD->NREWID"},
        {"Lrrmmsso.NTX", "FIELD->DZIAL+FIELD->NAZWISKO"}},
       monthlyPayroll()},
      {159, "MT", "Lrrmmss_.DBF", {"DIRMP", kPayroll}, "00_ZA2",
       {{"Lrrmmss_.NTX", "_FIELD->NREWID+_FIELD->WSK+_FIELD->RODZAJ+_FIELD->TYP+dtos(_FIELD->DATA)"},
        {"LrrmmssR.NTX", "_FIELD->WSK+_FIELD->RODZAJ+_FIELD->TYP+_FIELD->NREWID"}},
       componentMarks()},
      {235, "MA", "LrrmmssA.DBF", {"DIRMP", kPayroll}, "00_ZA2",
       {{"LrrmmssA.NTX", "_FIELD->NREWID+dtos(_FIELD->DATA1)"}, {"LrrmmssB.NTX", "_FIELD->NREWID+dtos(_FIELD->DATAAB)"}}},
      {152, "NAGLLP", "NAGLLP.DBF", {"DIRPL", kPayroll}, "00_ZA2",
       {{"NAG1LP.NTX", "FIELD->STU+FIELD->RRMM+FIELD->SLP"}, {"NAG2LP.NTX", "FIELD->STAN+FIELD->STU+FIELD->RRMM+FIELD->SLP"}}},
      {246, "WYR", "ZASWYR.DBF", {"DIRPL", kPayroll}, "00_ZA2",
       {{"ZASWYRL.NTX", "FIELD->NREWID+FIELD->STU+FIELD->RRMM+FIELD->SLP+FIELD->PSTU+FIELD->PRRMM+FIELD->PSLP"},
        {"ZASWYRT.NTX", "FIELD->STUW+FIELD->RMWYPL+FIELD->NREWID+FIELD->PTYPZAS"},
        {"ZASWYRR.NTX", "FIELD->NREWID+FIELD->PSTU+FIELD->PRRMM+FIELD->PSLP+FIELD->PTYPZAS"}}},
      // Work paid by the day unless the module recorded piece-work.
      {161, "PLKARTAP", "KARTAP.DBF", {"DIRKA", kPayroll}, "00_ZA2",
       {{"KARTAPR.NTX", "_FIELD->NRRAP+_FIELD->NREWID+DTOS(_FIELD->DATAW)+_FIELD->PRACA"},
        {"KARTAPK.NTX", "_FIELD->NRZLECN+_FIELD->NREWID"},
        {"KARTAPL.NTX", "_FIELD->NRLISTY+_FIELD->NREWID+DTOS(_FIELD->DATAW)"},
        {"KARTAPE.NTX", "_FIELD->NREWID+DTOS(_FIELD->DATAW)"},
        {"KARTAPN.NTX", "_FIELD->NRNAP+_FIELD->NRKAWY"}},
       {C("AKORD", 1, "\"D\"")}},
      {175, "CZYNNOSC", "CZYNNOSC.DBF", {"DIRKA", kPayroll}, "00_ZA2", {{"CZYNNOSC.NTX", "_FIELD->SYMBOL"}}},
      {153, "RACHZLEC", "RACHZLEC.DBF", {"", kPayroll}, "00_ZA2",
       {{"RACHZLEC.NTX", "_FIELD->NREWID+_FIELD->TypRach+DToS(_FIELD->DataRach)+_FIELD->NrUmRach"},
        {"RACH2.NTX", "_FIELD->TypRach+DToS(_FIELD->DataRach)+_FIELD->NrUmRach"},
        {"RACH3.NTX", "_FIELD->Stu+_FIELD->RRMM+_FIELD->SLP+_FIELD->TypRach+_FIELD->NrEwid"}}},
      {154, "ZLECENIA", "ZLECENIA.DBF", {"", kPayroll}, "00_ZA2",
       {{"ZLECENIA.NTX", "_FIELD->RodzUm+_FIELD->NREWID+Str(Descend(_FIELD->DataZak))+_FIELD->NrUmowy"},
        {"ZLEC2.NTX", "_FIELD->NREWID+_FIELD->RodzUm+DToS(DataZak)+_FIELD->NrUmowy"},
        {"ZLEC3.NTX", "_FIELD->RodzUm+_FIELD->NrUmowy"}}},
      {304, "KAPAR", "KAPAR.DBF", {"", kPayroll}, "00_ZA2",
       {{"KAPAR.NTX", "_FIELD->NREWID+_FIELD->TYP+Str(Descend(_FIELD->DATAOD))"},
        {"KAPARD.NTX", "FIELD->NREWID+DTOS(FIELD->DATAOD)"}}},
  });
  // The reference stays valid until the program ends, because the table is static.
  return r;
}

}  // namespace

// The way into this module's tables. `names` matters for the monthly files 162, 159 and 235, whose
// rows hold only name patterns. The result is optional, so a caller has to test it before use.
std::optional<data::CatalogueEntry> TA_KADPLA(int number, const data::LookupNames& names) {
  // The first call pays for building the whole table; later calls go straight to the lookup.
  return rows().entry(number, names);
}

}  // namespace zux::catalogue
