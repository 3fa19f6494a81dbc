#pragma once
// What sets one CAD product apart for the tool: which state object methods it offers, and the
// language of its command names.

#include <string>

#include "simcad/command_names.h"

namespace simcad {

enum class Availability {
  kAbsent,  // the member does not exist (DISP_E_UNKNOWNNAME)
  kFails,   // the member exists but fails
  kWorks,
};

struct Personality {
  std::string product;  // e.g. "BricsCAD"
  Availability acadState = Availability::kWorks;
  Availability gcadState = Availability::kAbsent;
  Availability zcadState = Availability::kAbsent;
  // The application's window handle (HWND), which some families do not answer.
  Availability hwnd = Availability::kWorks;
  // A localized version knows its commands and options by their local names and by the global
  // forms ("_" prefixed) only. No ProgID tells the language: a scene gives it.
  CommandLanguage language = CommandLanguage::kEnglish;
  // The application's Preferences object (its support paths): some families do not offer it.
  Availability preferences = Availability::kWorks;
  // Photographs are shown as their EXIF orientation says, and Width and Height report the size
  // so turned; otherwise the pixels as stored.
  bool appliesExifOrientation = false;

  // The product a ProgID names: GstarCAD ("GCAD", any letter case) offers GetGcadState before
  // version 24 (the last two characters; otherwise 20) and GetAcadState from 24 on; ZWCAD offers
  // GetZcadState; everything else (AutoCAD, BricsCAD, DraftSight, ...) GetAcadState.
  static Personality ForProgID(const std::string& progId);

  friend bool operator==(const Personality&, const Personality&) = default;
};

}  // namespace simcad
