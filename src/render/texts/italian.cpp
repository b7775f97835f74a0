// Italian texts (Latin-1 bytes for accented letters). Dialogue lines end each page with '/'.
#include <iterator>

#include "render/texttables.h"

namespace {
// Provides the Italian side of the text tables: interface strings and dialogue keyed by id, and
// replacements for wrong phrases in messages. build in text.cpp copies the string pointers, not
// the characters, into its table, so these literals are what the screen code finally reads. The
// combo string uses two letters a button, so "Azione" and "Calcio" give "Az+Ca"; new names should
// differ within their first two letters. No literal is split here because no accented letter is
// followed by a hex digit; a word that has one needs the split.
const TEXT_ENTRY kUi[] = {
    {TEXT_GAME_OVER, "PARTITA FINITA"},
    {TEXT_RESTART_LEVEL, "RICOMINCIARE IL LIVELLO?"},
    {TEXT_CONTINUE, "Continua"},
    {TEXT_YES, "S\xEC"},
    {TEXT_NO, "No"},
    {TEXT_ON, "S\xEC"},
    {TEXT_OFF, "No"},
    {TEXT_SLOT_EMPTY, "Vuoto"},
    {TEXT_DOOR_LOCKED, "La porta \xE8 chiusa"},
    {TEXT_DISGUISE_COMPROMISED, "Travestimento scoperto"},
    {TEXT_SENSES_WEAK, "Sensi deboli"},
    {TEXT_TOXIC_DAMAGE, "Danno tossico. Rigenerazione ridotta"},
    {TEXT_STRIKE, "COLPO"},
    {TEXT_HINT_CONSOLE, "La freccia a terra indica una console utilizzabile"},
    {TEXT_HINT_LADDER, "La freccia a terra indica dove arrampicarti"},
    {TEXT_HINT_DOG_TAGS, "Raccogli le piastrine dei soldati che abbatti"},
    {TEXT_HINT_STRUGGLE, "Muoviti rapidamente a destra e a sinistra per liberarti"},
    {TEXT_DOG_TAG_MESSAGE, "Le piastrine danno punti alla fine della missione"},
    {TEXT_MISSION_COMPLETE, "Missione compiuta"},
    {TEXT_MISSION_FAILURE, "Missione fallita"},
    {TEXT_LOAD_GAME, "Carica partita"},
    {TEXT_BUTTON_PUNCH, "Pugno"},
    {TEXT_BUTTON_KICK, "Calcio"},
    {TEXT_BUTTON_JUMP, "Salto"},
    {TEXT_BUTTON_ACTION, "Azione"},
    {TEXT_OBJECTIVE_COMPLETED, "Obiettivo raggiunto"},
    {TEXT_PAUSED, "PAUSA"},
    {TEXT_DISC_PROBLEM, "C'\xE8 un problema con il disco in uso."},
    {TEXT_DISC_DIRTY, "Potrebbe essere sporco o danneggiato."},
    // The memory screens.
    {TEXT_MEMORY_YES, "S\xEC"},
    {TEXT_MEMORY_NO, "No"},
    {TEXT_MEMORY_YES_CHOSEN, "- S\xEC -"},
    {TEXT_MEMORY_NO_CHOSEN, "- No -"},
    {TEXT_SELECT_FILE, "Scegli file"},
    {TEXT_LOAD_QUESTION, "Caricare questa partita salvata?"},
    {TEXT_LOAD_QUESTION_LINE2, ""},
    {TEXT_FORMATTING, "ERRORE - Formattazione del disco(1)..."},
    {TEXT_UNFORMATTED, "ERRORE - lo slot 1 non \xE8 formattato."},
    {TEXT_FORMAT_NOW, "ERRORE - Formattare ora?"},
    {TEXT_LOADING_GAME, "Caricamento partita..."},
    {TEXT_BRONZE_COMPLETE, "Bronzo completato"},
    {TEXT_SILVER_COMPLETE, "Argento completato"},
    {TEXT_GOLD_COMPLETE, "Oro completato"},
    {TEXT_UNSAVED_LOST, "I progressi non salvati andranno persi."},
    {TEXT_UNSAVED_LINE2, ""},
    {TEXT_ARE_YOU_SURE, "Sei sicuro?"},
    {TEXT_SAVE_CAPTION, "ATTO %s %s PARTE %s"},
};

// Keep the '/' at the end of each line, as it closes the last page. In 870 the first slash parts
// the question "Quanto ho dormito?" from the answer "Abbastanza.", which shows as page 2.
const TEXT_ENTRY kDialogue[] = {
    {108, "Tieni la testa bassa l\xE0 fuori./"},
    {116, "La guardia del cancello cambia ogni ora./"},
    {118, "Vai./"},
    {119, "Hanno portato i prigionieri al livello inferiore./"},
    {120, "Trova l'ascensore e scendi./"},
    {121, "In silenzio. Se ti vedono, \xE8 finita./"},
    {122, "Buona fortuna./"},
    {171, "Quindi \xE8 qui che lo tengono./"},
    {172, "Abbiamo una sola possibilit\xE0./"},
    {174, "\xC8 fatta./"},
    {175, "Allora torniamo a casa./"},
    {688, "Ascolta bene, lo dir\xF2 una volta sola./"},
    {689, "I codici cambiano all'alba./"},
    {869, "Svegliati. Stiamo atterrando./"},
    {870, "Quanto ho dormito?/Abbastanza./"},
    {1079, "Ricorda perch\xE9 sei venuto./"},
    {1080, "Ricordo./"},
};

// Corrections of mistaken phrases in the compiled mission texts.
const TEXT_FIX kFixes[] = {
    {"Trova la chiava", "Trova la tessera d'accesso"},
    {"Cancello Esterore", "Il Cancello esterno"},
    {"Distruggi i generatore", "Distruggi i generatori"},
};
}  // namespace

// Texts and counts go in pairs: interface, dialogue, corrections. The wrong phrases are compared
// byte by byte with the message, so they must keep the misspelling exactly. "Distruggi i
// generatore" leaves a correct "Distruggi i generatori" alone, because the last letter differs.
const TEXT_LANGUAGE_CONTENT kTextItalian{kUi, std::size(kUi), kDialogue, std::size(kDialogue), kFixes, std::size(kFixes)};
