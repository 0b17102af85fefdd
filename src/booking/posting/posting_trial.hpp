#pragma once
// Trial posting: the ledger tables posting writes copied into the trial folder
// (PROBA under the year's folder), packages posted into the copies, the copies
// cleaned away.
#include <string>

namespace zux::booking {

// The trial folder of the year ("...\PROBA\").
std::string trialFolder();

// SPR_DISKSPACE: the free space of the year's folder's file system less the
// files counted (1: OBRMC.*; 2: OBRMC.*, KSO.*, RDZIENN.*; 3: every file of the
// folder) less 1,000,000 bytes must not be negative; otherwise the shortfall is
// shown and false.
bool SPR_DISKSPACE(int mode);

// POCZ_PR_KS: the start of trial posting; true when the copies were made.
bool POCZ_PR_KS();
// KAS_PR_KS: every file of the trial folder deleted after the question.
void KAS_PR_KS();

}  // namespace zux::booking
