// German texts (Latin-1 bytes for umlauts). Dialogue lines end each page with '/'.
#include <iterator>

#include "render/texttables.h"

namespace {
// Holds the German strings and phrase corrections, which text.cpp reads through the one constant
// at the end. Texts are found by id and not by position, and an id left out, such as
// TEXT_NOTHING_HAPPENS, shows as empty text and not in another language. The combo string takes
// one letter a button here, so "Aktion" and "Tritt" appear as "A+T". TEXT_SAVE_CAPTION is a format
// with three %s, whose number has to stay in step with the code that fills it in.
const TEXT_ENTRY kUi[] = {
    {TEXT_GAME_OVER, "SPIEL VORBEI"},
    {TEXT_RESTART_LEVEL, "LEVEL NEU STARTEN?"},
    {TEXT_CONTINUE, "Weiter"},
    {TEXT_YES, "Ja"},
    {TEXT_NO, "Nein"},
    {TEXT_ON, "An"},
    {TEXT_OFF, "Aus"},
    {TEXT_SLOT_EMPTY, "Leer"},
    {TEXT_DOOR_LOCKED, "Die T\xFCr ist verschlossen"},
    {TEXT_DISGUISE_COMPROMISED, "Tarnung aufgeflogen"},
    {TEXT_SENSES_WEAK, "Sinne geschw\xE4" "cht"},
    {TEXT_TOXIC_DAMAGE, "Giftschaden. Heilung verlangsamt"},
    {TEXT_STRIKE, "SCHLAG"},
    {TEXT_HINT_CONSOLE, "Der Pfeil am Boden zeigt auf eine Konsole"},
    {TEXT_HINT_LADDER, "Der Pfeil am Boden zeigt, wo du klettern kannst"},
    {TEXT_HINT_DOG_TAGS, "Sammle die Marken der besiegten Soldaten"},
    {TEXT_HINT_STRUGGLE, "Schnell nach links und rechts, um dich zu befreien"},
    {TEXT_DOG_TAG_MESSAGE, "Marken bringen am Ende der Mission Punkte"},
    {TEXT_MISSION_COMPLETE, "Mission erf\xFCllt"},
    {TEXT_MISSION_FAILURE, "Mission gescheitert"},
    {TEXT_LOAD_GAME, "Spiel laden"},
    {TEXT_BUTTON_PUNCH, "Schlag"},
    {TEXT_BUTTON_KICK, "Tritt"},
    {TEXT_BUTTON_JUMP, "Sprung"},
    {TEXT_BUTTON_ACTION, "Aktion"},
    {TEXT_OBJECTIVE_COMPLETED, "Ziel erreicht"},
    {TEXT_PAUSED, "PAUSE"},
    {TEXT_DISC_PROBLEM, "Mit der verwendeten Disc gibt es ein Problem."},
    {TEXT_DISC_DIRTY, "Sie ist vielleicht verschmutzt oder besch\xE4" "digt."},
    // The memory screens.
    {TEXT_MEMORY_YES, "Ja"},
    {TEXT_MEMORY_NO, "Nein"},
    {TEXT_MEMORY_YES_CHOSEN, "- Ja -"},
    {TEXT_MEMORY_NO_CHOSEN, "- Nein -"},
    {TEXT_SELECT_FILE, "Datei w\xE4hlen"},
    {TEXT_LOAD_QUESTION, "Diesen Spielstand laden?"},
    {TEXT_LOAD_QUESTION_LINE2, ""},
    {TEXT_FORMATTING, "FEHLER - Festplatte wird formatiert(1)..."},
    {TEXT_UNFORMATTED, "FEHLER - Platz 1 ist nicht formatiert."},
    {TEXT_FORMAT_NOW, "FEHLER - Jetzt formatieren?"},
    {TEXT_LOADING_GAME, "Spiel wird geladen..."},
    {TEXT_BRONZE_COMPLETE, "Bronze geschafft"},
    {TEXT_SILVER_COMPLETE, "Silber geschafft"},
    {TEXT_GOLD_COMPLETE, "Gold geschafft"},
    {TEXT_UNSAVED_LOST, "Nicht gespeicherter Fortschritt geht verloren."},
    {TEXT_UNSAVED_LINE2, ""},
    {TEXT_ARE_YOU_SURE, "Bist du sicher?"},
    {TEXT_SAVE_CAPTION, "AKT %s %s TEIL %s"},
};

// Literals are split after an umlaut or \xDF when the next letter is a hex digit: in "drau\xDF"
// "en" the e would otherwise join the escape. Each '/' ends a page, so 870 shows "Wie lange war
// ich weg?" first and "Lange genug." second.
const TEXT_ENTRY kDialogue[] = {
    {108, "Bleib da drau\xDF" "en in Deckung./"},
    {116, "Die Torwache wechselt jede Stunde./"},
    {118, "Jetzt./"},
    {119, "Die Gefangenen sind eine Ebene tiefer./"},
    {120, "Such den Aufzug und fahr hinunter./"},
    {121, "Leise. Wenn sie dich sehen, ist es vorbei./"},
    {122, "Viel Gl\xFC" "ck./"},
    {171, "Hier halten sie ihn also fest./"},
    {172, "Wir haben nur eine Chance./"},
    {174, "Es ist vollbracht./"},
    {175, "Dann lass uns heimgehen./"},
    {688, "H\xF6r gut zu, ich sage es nur einmal./"},
    {689, "Die Codes wechseln im Morgengrauen./"},
    {869, "Wach auf. Wir landen./"},
    {870, "Wie lange war ich weg?/Lange genug./"},
    {1079, "Denk daran, warum du hier bist./"},
    {1080, "Ich wei\xDF" " es./"},
};

// Corrections of mistaken phrases in the compiled mission texts.
const TEXT_FIX kFixes[] = {
    {"Finde den Schlussel", "Finde die Zugangskarte"},
    {"Aussere Tor", "Das \xC4u\xDF" "ere Tor"},
    {"Zerstore die Generatoren", "Zerst\xF6re die Generatoren"},
    {"Kuhllager", "Das K\xFChllager"},
};
}  // namespace

// The corrections are used only while German is selected. A message containing "Kuhllager" is
// replaced as a whole by "Das K\xFChllager", which is why the replacement brings its own article.
// A wrong phrase must not occur in a correct message, or that message would be replaced too.
const TEXT_LANGUAGE_CONTENT kTextGerman{kUi, std::size(kUi), kDialogue, std::size(kDialogue), kFixes, std::size(kFixes)};
