#pragma once
// The structure of account codes. A code of width DL_K begins with its synthetic
// account (MEMSYNT characters); the rest is cut into segments. The plan of
// accounts (DEFPLK) keeps per synthetic account a picture of "#" groups joined
// by "-" (STRUKT): the number of "#" is the length of the codes under it, and
// the groups are the segments; dictionary segments (SLOWSPEC) tie a segment to
// a dictionary (SLOWDEF, entries in SLOWNIKI).
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "data/account_code.hpp"

namespace zux::accounts {

// One dictionary segment of a synthetic account, as the segment table holds it.
struct Segment {
  std::string dictionary;  // the dictionary's symbol (SLOWNIK); empty without one
  int start = 0;           // 1-based position in the code
  bool check = false;      // codes must exist in the dictionary
  int length = 0;          // the dictionary's code length when one is attached
  std::string ident;       // the dictionary's identifier (its symbol when not defined)
  int width = 0;           // display width
  bool attached = false;   // a dictionary is attached (JESTS)
};

// A string of `width` fill characters with "-" inserted after each of the five
// positions that lies within it (equal positions insert twice).
std::string FORMKONTO(std::array<int, 5> positions, int width, char fill = 'X');

// The default structure of the settings: the smallest of MEMK1..MEMK5 and
// "@R " + the picture.
using data::DefaultStructure;
DefaultStructure UNI_STRU();
// The default picture without "@R ".
std::string defaultPicture();

// "#" x MEMSYNT, then "-" and "#" x length per segment; "@R " in front with `prefix`.
std::string ROB_PICT(bool prefix, const std::vector<Segment>& segments);

// The picture of a synthetic account: built from its segments when it has some,
// else the default picture (neither with "@R ").
std::string ROB_STRUKT(const std::string& synthetic);

// Cuts `picture` to `length` code characters (characters other than "-"),
// starting from `defaultPicture` when the picture holds fewer "#"; the result is
// padded with blanks to DL_K+4. Returns the number of characters kept.
int MOD_DLSTRUK(std::string& picture, const std::string& defaultPicture, int length);

// The entry and display mask of an account code ("@R " + picture) and the code
// length of its synthetic account.
using AccountMask = data::AccountPicture;
AccountMask PIS_PICT(const std::string& account);

// "@R " + the structure, trimmed, or padded to width + 4.
std::string RYS_PICT(const std::string& structure, bool trimmed, int width);

// Whether the account is a settlement account, looking from `start` characters on.
bool SPR_KR(int start, const std::string& account);

// The display form of a code: its parts joined by "-" after its synthetic
// account's structure, padded to DL_K. False (the code left) when the synthetic
// account is not in the plan.
bool KZ_KRES(std::string& account);

// The work values of a plan record being written.
struct PlanValues {
  std::string code;                 // R_KONTO
  std::string name;                 // R_NAZWA
  std::optional<std::string> kind;  // R_TYP_K, when the register has it
  std::string picture;              // R_STRUKT ("0" allowed for "#")
  std::optional<int> length;        // R_DL; none: DL_K
};
// Stores the structure of the current plan record (and of its synthetic
// account's records); with `kindToAll` the kind goes to every record beginning
// with the code. The caller holds the plan's file lock.
void ZMIEN_STRUKT(const PlanValues& v, bool kindToAll = false);
// Writes the work values into the current plan record under the plan's file lock.
bool RP_PL(const PlanValues& v);
// Appends a plan record for a synthetic account with an empty name and the
// default structure; false when the append fails or Esc was the last key.
bool DOP_SYNT(const std::string& synthetic);

// Whether the current table has a field NAZWA.
bool POLE_NAZWA();
// A two-digit year to four digits: above "90" in the 1900s, else in the 2000s.
std::string ZM_ROK(const std::string& yy);

// The segments of a synthetic account in start order (the first four characters
// of its code select them), each with its dictionary's identifier and length.
std::vector<Segment> segmentsOf(const std::string& synthetic);

// The number of "#" (or "0") of a picture.
inline int codeLength(const std::string& picture) { return data::pictureLength(picture); }
using data::significantBeyond;

}  // namespace zux::accounts
