// French texts (Latin-1 bytes for accented letters). Dialogue lines end each page with '/'.
#include <iterator>

#include "render/texttables.h"

namespace {
// Supplies the French strings that text.cpp lays out by id when the language is first used, plus
// phrase corrections that textAddMessage looks up for each message. Entry order is free, because
// build places each text by its id. A hex escape swallows every hex digit after it, so a literal
// is split where a letter from a to f follows an accent, as in "TERMIN\xC9" "E". The button names
// also feed the combo string, which takes their first two letters here: "Action" and "Coup de
// pied" give "Ac+Co".
const TEXT_ENTRY kUi[] = {
    {TEXT_GAME_OVER, "PARTIE TERMIN\xC9" "E"},
    {TEXT_RESTART_LEVEL, "RECOMMENCER LE NIVEAU ?"},
    {TEXT_CONTINUE, "Continuer"},
    {TEXT_YES, "Oui"},
    {TEXT_NO, "Non"},
    {TEXT_ON, "Oui"},
    {TEXT_OFF, "Non"},
    {TEXT_SLOT_EMPTY, "Vide"},
    {TEXT_DOOR_LOCKED, "La porte est verrouill\xE9" "e"},
    {TEXT_NOTHING_HAPPENS, "Rien ne se passe"},
    {TEXT_DISGUISE_COMPROMISED, "D\xE9guisement d\xE9" "couvert"},
    {TEXT_SENSES_WEAK, "Sens affaiblis"},
    {TEXT_TOXIC_DAMAGE, "D\xE9g\xE2ts toxiques. R\xE9g\xE9n\xE9ration r\xE9" "duite"},
    {TEXT_STRIKE, "FRAPPE"},
    {TEXT_HINT_CONSOLE, "La fl\xE8" "che au sol indique une console utilisable"},
    {TEXT_HINT_LADDER, "La fl\xE8" "che au sol indique o\xF9 grimper"},
    {TEXT_HINT_DOG_TAGS, "Ramasse les plaques des soldats que tu abats"},
    {TEXT_HINT_STRUGGLE, "Bouge vite \xE0 gauche et \xE0 droite pour te lib\xE9rer"},
    {TEXT_DOG_TAG_MESSAGE, "Les plaques rapportent des points en fin de mission"},
    {TEXT_MISSION_COMPLETE, "Mission accomplie"},
    {TEXT_MISSION_FAILURE, "Mission \xE9" "chou\xE9" "e"},
    {TEXT_DEVICE_ACTIVATED, "Appareil activ\xE9"},
    {TEXT_LOAD_GAME, "Charger une partie"},
    {TEXT_BUTTON_PUNCH, "Poing"},
    {TEXT_BUTTON_KICK, "Coup de pied"},
    {TEXT_BUTTON_JUMP, "Saut"},
    {TEXT_BUTTON_ACTION, "Action"},
    {TEXT_OBJECTIVE_COMPLETED, "Objectif atteint"},
    {TEXT_PAUSED, "PAUSE"},
    {TEXT_DISABLE_HELP, "D\xE9sactiver l'aide"},
    {TEXT_DISC_PROBLEM, "Le disque que vous utilisez pose un probl\xE8me."},
    {TEXT_DISC_DIRTY, "Il est peut-\xEAtre sale ou endommag\xE9."},
    // The memory screens.
    {TEXT_MEMORY_YES, "Oui"},
    {TEXT_MEMORY_NO, "Non"},
    {TEXT_MEMORY_YES_CHOSEN, "- Oui -"},
    {TEXT_MEMORY_NO_CHOSEN, "- Non -"},
    {TEXT_SELECT_FILE, "Choisir un fichier"},
    {TEXT_LOAD_QUESTION, "Charger cette partie sauvegard\xE9" "e ?"},
    {TEXT_LOAD_QUESTION_LINE2, ""},
    {TEXT_FORMATTING, "ERREUR - Formatage du disque(1)..."},
    {TEXT_UNFORMATTED, "ERREUR - emplacement 1 non format\xE9."},
    {TEXT_FORMAT_NOW, "ERREUR - Formater maintenant ?"},
    {TEXT_LOADING_GAME, "Chargement de la partie..."},
    {TEXT_BRONZE_COMPLETE, "Bronze termin\xE9"},
    {TEXT_SILVER_COMPLETE, "Argent termin\xE9"},
    {TEXT_GOLD_COMPLETE, "Or termin\xE9"},
    {TEXT_UNSAVED_LOST, "Toute progression non sauvegard\xE9" "e sera perdue."},
    {TEXT_UNSAVED_LINE2, ""},
    {TEXT_ARE_YOU_SURE, "\xCAtes-vous s\xFBr ?"},
    {TEXT_SAVE_CAPTION, "ACTE %s %s PARTIE %s"},
};

const TEXT_ENTRY kDialogue[] = {
    {108, "Reste discret l\xE0-bas./"},
    {116, "Le garde de la porte change toutes les heures./"},
    {118, "Vas-y./"},
    {119, "Les prisonniers sont au niveau inf\xE9rieur./"},
    {120, "Trouve l'ascenseur et descends./"},
    {121, "En silence. S'ils te voient, c'est fini./"},
    {122, "Bonne chance./"},
    {171, "C'est donc ici qu'ils le gardent./"},
    {172, "Nous n'avons qu'une chance./"},
    {174, "C'est fait./"},
    {175, "Alors rentrons./"},
    {250, "L'air est bizarre ici./"},
    {688, "\xC9" "coute bien, je ne le dirai qu'une fois./"},
    {689, "Les codes changent \xE0 l'aube./"},
    {757, "Par ici ! Vite !/"},
    {766, "Tu as entendu ?/"},
    {865, "Dernier message de l'avant-poste./"},
    {869, "R\xE9veille-toi. On atterrit./"},
    {870, "J'ai dormi longtemps ?/Assez longtemps./"},
    {1056, "Plus un mot./"},
    {1079, "Souviens-toi pourquoi tu es venu./"},
    {1080, "Je me souviens./"},
    {1081, "Ce n'est que le d\xE9" "but./"},
    {1082, "Fin./"},
};

// Corrections of mistaken phrases in the compiled mission texts.
const TEXT_FIX kFixes[] = {
    {"Trouvez la cle", "Trouvez la carte d'acc\xE8s"},
    {"Porte Exterieure", "La Porte ext\xE9rieure"},
    {"Detruisez les generateur", "D\xE9truisez les g\xE9n\xE9rateurs"},
};
}  // namespace

// std::size takes the counts from the arrays, so a new entry needs no other change. Each
// correction must be a complete message, because it replaces the whole text in which its wrong
// phrase is found: any message containing "Porte Exterieure" becomes just "La Porte
// ext\xE9rieure". The search is case-sensitive and accepts parts of words, so "Detruisez les
// generateur" also catches the plural. Put a longer phrase before a shorter one it contains, since
// the first match ends the search.
const TEXT_LANGUAGE_CONTENT kTextFrench{kUi, std::size(kUi), kDialogue, std::size(kDialogue), kFixes, std::size(kFixes)};
