// What each program prints for -h / --help: what it does, its files, and
// that it takes no other arguments. Code page 437.
#pragma once

#include "platform/cp437.h"

namespace kvl {

using namespace literals;

// The _cp suffix applies to the joined literal as a whole, and the constexpr has it evaluated
// while compiling. beginProgram hands the text to the console writer for --help, and to writeError
// for a refused argument.
inline constexpr std::string_view ReaderUsage =
    "Käyttö: kvlluku\n"
    "KUVELOn lukija: näyttää avattujen viestipakettien viestit ja tallentaa\n"
    "kirjoittamasi vastaukset. Tarvitsee vähintään 80 x 24 merkin päätteen.\n"
    "Tiedostot: KUVELO.INI, DATA/ (viestikanta), REPLY/ (vastaukset),\n"
    "LUKU.KHL (ohje).\n"
    "Valitsimet (muita argumentteja ei ole):\n"
    "  -h, --help   tämä ohje\n"
    "  --version    versiotunnus (kuten argumentti #)\n"_cp;

// Unlike the reader's text, this one does not say that other arguments are refused, since packet
// names are allowed. It also promises that a packet outside the packet directory is never deleted;
// a change to the importer's deleting has to keep to that or change the text.
inline constexpr std::string_view ImporterUsage =
    "Käyttö: kvlavaa [PAKETTI.QWK ...]\n"
    "KUVELOn paketinavaaja: purkaa pakettihakemiston QWK-paketit ja lisää niiden\n"
    "viestit viestikantaan; poistaa paketit, jos KUVELO.INI niin sanoo.\n"
    "Nimetyt paketit luetaan siitä, missä ne ovat, ja vain ne; pakettihakemiston\n"
    "ulkopuolelta pakettia ei koskaan poisteta.\n"
    "Tiedostot: KUVELO.INI, pakettihakemiston *.QWK, DATA/ (viestikanta).\n"
    "Valitsimet:\n"
    "  -h, --help   tämä ohje\n"
    "  --version    versiotunnus (kuten argumentti #)\n"_cp;

// Says that there are no other arguments, which holds only while the program's takesArguments
// stays false; optionOf then refuses a stray name and this text goes to standard error.
inline constexpr std::string_view PackerUsage =
    "Käyttö: kvlvast\n"
    "KUVELOn vastauspakkaaja: pakkaa kunkin BBS:n vastaukset lähetettäväksi\n"
    "REP-paketiksi.\n"
    "Tiedostot: KUVELO.INI, REPLY/ (vastaukset), DATA/, vastauspakettihakemiston\n"
    "<BBS>.REP.\n"
    "Valitsimet (muita argumentteja ei ole):\n"
    "  -h, --help   tämä ohje\n"
    "  --version    versiotunnus (kuten argumentti #)\n"_cp;

// Shown before beginProgram changes directory, so asking for it needs none of the files it lists.
inline constexpr std::string_view CleanerUsage =
    "Käyttö: kvlclean\n"
    "KUVELOn siivooja: tiivistää viestikannan, eli poistaa poistettujen viestien\n"
    "tekstit viestitiedostoista.\n"
    "Tiedostot: DATA/ (viestikanta).\n"
    "Valitsimet (muita argumentteja ei ole):\n"
    "  -h, --help   tämä ohje\n"
    "  --version    versiotunnus (kuten argumentti #)\n"_cp;

// Ends in a line end like the others, because neither beginProgram nor writeError adds one after a
// usage text.
inline constexpr std::string_view InfoUsage =
    "Käyttö: kvlinfo\n"
    "KUVELOn tiedot: näyttää asennuksen tiedot ja LUEMINUT.TXT-tiedoston sivu\n"
    "kerrallaan.\n"
    "Tiedostot: KUVELO.INI, LUEMINUT.TXT.\n"
    "Valitsimet (muita argumentteja ei ole):\n"
    "  -h, --help   tämä ohje\n"
    "  --version    versiotunnus (kuten argumentti #)\n"_cp;

// The board identifiers are this program's plain arguments, so the closing remark excludes only
// others. Options still win over them: with "ABC --help", optionOf passes over ABC and this text
// is printed instead of a transfer being started.
inline constexpr std::string_view TransferUsage =
    "Käyttö: kvlsiirto [BBS ...]\n"
    "KUVELOn postinsiirto: lähettää kunkin BBS:n vastauspaketin ja noutaa sen\n"
    "uuden viestipaketin; BBS-tunnukset rajaavat siirron niihin BBS:iin.\n"
    "Tiedostot: KUVELO.INI, YHTEYDET.TXT (BBS:t), ~/.netrc (salasanat),\n"
    "pakettihakemisto, vastauspakettihakemiston <BBS>.REP, LAHETETYT/.\n"
    "Valitsimet (muita argumentteja kuin BBS-tunnukset ei ole):\n"
    "  -h, --help   tämä ohje\n"
    "  --version    versiotunnus (kuten argumentti #)\n"_cp;

}  // namespace kvl
