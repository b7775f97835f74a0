// Spanish texts (Latin-1 bytes for accented letters). Dialogue lines end each page with '/'.
#include <iterator>

#include "render/texttables.h"

namespace {
// Supplies the Spanish wording as three constant tables, which one record at the end hands out by
// pointer and length. Interface texts and dialogue lines are found by id, while corrections are
// matched by phrase. A hex escape takes in every hex digit that follows it, so a literal is split
// wherever the next letter is a to f: "\xF1" "ala" gives F1 and then "ala", but unsplit the escape
// would read F1A, too large for a char. Keep those splits when editing.
const TEXT_ENTRY kUi[] = {
    {TEXT_GAME_OVER, "FIN DE LA PARTIDA"},
    {TEXT_RESTART_LEVEL, "\xBFREINICIAR EL NIVEL?"},
    {TEXT_CONTINUE, "Continuar"},
    {TEXT_YES, "S\xED"},
    {TEXT_NO, "No"},
    {TEXT_ON, "S\xED"},
    {TEXT_OFF, "No"},
    {TEXT_SLOT_EMPTY, "Vac\xEDo"},
    {TEXT_DOOR_LOCKED, "La puerta est\xE1 cerrada"},
    {TEXT_DISGUISE_COMPROMISED, "Disfraz descubierto"},
    {TEXT_SENSES_WEAK, "Sentidos debilitados"},
    {TEXT_TOXIC_DAMAGE, "Da\xF1o t\xF3xico. Regeneraci\xF3n reducida"},
    {TEXT_STRIKE, "GOLPE"},
    {TEXT_HINT_CONSOLE, "La flecha del suelo se\xF1" "ala una consola que puedes usar"},
    {TEXT_HINT_LADDER, "La flecha del suelo se\xF1" "ala por d\xF3nde trepar"},
    {TEXT_HINT_DOG_TAGS, "Recoge las placas de los soldados que derribes"},
    {TEXT_HINT_STRUGGLE, "Mu\xE9vete a izquierda y derecha r\xE1pido para soltarte"},
    {TEXT_DOG_TAG_MESSAGE, "Las placas dan puntos al final de la misi\xF3n"},
    {TEXT_MISSION_COMPLETE, "Misi\xF3n cumplida"},
    {TEXT_MISSION_FAILURE, "Misi\xF3n fallida"},
    {TEXT_LOAD_GAME, "Cargar partida"},
    {TEXT_BUTTON_PUNCH, "Pu\xF1" "etazo"},
    {TEXT_BUTTON_KICK, "Patada"},
    {TEXT_BUTTON_JUMP, "Salto"},
    {TEXT_BUTTON_ACTION, "Acci\xF3n"},
    {TEXT_OBJECTIVE_COMPLETED, "Objetivo cumplido"},
    {TEXT_PAUSED, "PAUSA"},
    {TEXT_DISC_PROBLEM, "Hay un problema con el disco que usas."},
    {TEXT_DISC_DIRTY, "Puede estar sucio o da\xF1" "ado."},
    // The memory screens.
    {TEXT_MEMORY_YES, "S\xED"},
    {TEXT_MEMORY_NO, "No"},
    {TEXT_MEMORY_YES_CHOSEN, "- S\xED -"},
    {TEXT_MEMORY_NO_CHOSEN, "- No -"},
    {TEXT_SELECT_FILE, "Elegir archivo"},
    {TEXT_LOAD_QUESTION, "\xBF" "Cargar esta partida guardada?"},
    {TEXT_LOAD_QUESTION_LINE2, ""},
    {TEXT_FORMATTING, "ERROR - Formateando el disco(1)..."},
    {TEXT_UNFORMATTED, "ERROR - la ranura 1 no tiene formato."},
    {TEXT_FORMAT_NOW, "ERROR - \xBF" "Formatear ahora?"},
    {TEXT_LOADING_GAME, "Cargando partida..."},
    {TEXT_BRONZE_COMPLETE, "Bronce completado"},
    {TEXT_SILVER_COMPLETE, "Plata completado"},
    {TEXT_GOLD_COMPLETE, "Oro completado"},
    {TEXT_UNSAVED_LOST, "Se perder\xE1 todo el progreso no guardado."},
    {TEXT_UNSAVED_LINE2, ""},
    {TEXT_ARE_YOU_SURE, "\xBF" "Est\xE1s seguro?"},
    {TEXT_SAVE_CAPTION, "ACTO %s %s PARTE %s"},
};

// Ids are plain numbers with gaps between them, so a line is identified by its id and not by its
// position in the table. One entry can hold several pages: 870 has two slashes, so it shows the
// question on its first page and "Bastante." on its second.
const TEXT_ENTRY kDialogue[] = {
    {108, "No levantes la cabeza./"},
    {116, "El guardia de la puerta cambia cada hora./"},
    {118, "Ahora./"},
    {119, "Llevaron a los presos al nivel inferior./"},
    {120, "Busca el ascensor y baja./"},
    {121, "En silencio. Si te ven, se acab\xF3./"},
    {122, "Suerte./"},
    {171, "As\xED que aqu\xED lo tienen./"},
    {172, "Solo tenemos una oportunidad./"},
    {174, "Ya est\xE1./"},
    {175, "Entonces volvamos a casa./"},
    {688, "Escucha bien, solo lo dir\xE9 una vez./"},
    {689, "Los c\xF3" "digos cambian al amanecer./"},
    {869, "Despierta. Vamos a aterrizar./"},
    {870, "\xBF" "Cu\xE1nto he dormido?/Bastante./"},
    {1079, "Recuerda por qu\xE9 has venido./"},
    {1080, "Lo recuerdo./"},
};

// Corrections of mistaken phrases in the compiled mission texts.
const TEXT_FIX kFixes[] = {
    {"Encuentra la llava", "Encuentra la tarjeta de acceso"},
    {"Puerta Exterier", "La Puerta Exterior"},
    {"Destruye los generadors", "Destruye los generadores"},
    {"Almacen Frio", "Almac\xE9n fr\xEDo"},
};
}  // namespace

// The extern declaration in the header gives this const object external linkage; without that
// include it would stay private to this source. std::size counts the rows at compile time, so a
// new row needs no other edit. The interface and dialogue tables share one type, so swapping them
// here would still compile: keep each pointer beside its own count, in the order of the struct's
// fields.
const TEXT_LANGUAGE_CONTENT kTextSpanish{kUi, std::size(kUi), kDialogue, std::size(kDialogue), kFixes, std::size(kFixes)};
