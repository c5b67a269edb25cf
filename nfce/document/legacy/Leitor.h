#pragma once
// The older tag reader: reads values out of XML held as plain text by
// searching for tags, without parsing the document. Signing reads the
// signature values back from the signed text with it, and the fiscal files
// their menuFiscal values. Field tags compare without letter case; group
// and attribute searches are exact. One reader belongs to one thread.
#include <QString>
#include <QStringList>

#include "nfce/document/ConversaoDFe.h"
#include "nfce/document/ValorCampo.h"

class QIODevice;

namespace Kestro::PDV::Fiscal::NFe {

class TLeitor {
public:
    TLeitor();

    // The whole XML.
    QString Arquivo;
    // The group field and attribute searches look in; callers may set it.
    QString Grupo;

    // Arquivo := the file's text (decoded as the document readers do).
    // Raises Kestro::Exception when the file cannot be read.
    bool CarregarArquivo(const QString &caminho);
    bool CarregarArquivo(QIODevice &fluxo);

    // The `item`-th group tagInicio … tagFim (tagFim empty: tagInicio)
    // inside the group of level nivel − 1 (level 0 is Arquivo); it becomes
    // Grupo and the group of level `nivel` (1 to 10). Empty, and Grupo
    // empty, when there is none.
    QString rExtrai(int nivel, const QString &tagInicio, const QString &tagFim = {}, int item = 1);
    // The content of `tag` in Grupo, converted by the type; empty value when
    // absent or when `tagParada` comes first. A tag written with attributes
    // is found too. Date-times keep their wall clock and apply a "Z" or
    // "±hh:mm" written after the time (as the document reader does). Raises EKacException "Tag
    // <TAG> com conteúdo inválido. " for the types without a reading form,
    // Kestro::EConvertError for a malformed date or time.
    TKacValor rCampo(TKacTipoCampo tipo, const QString &tag, const QString &tagParada = {});
    // "CNPJ", or "CPF" when that is empty.
    QString rCampoCNPJCPF(const QString &tagParada = {});
    // The value of the attribute in Grupo ("URI" or "Reference URI="),
    // searched from `tag` when given; quotes or apostrophes.
    QString rAtributo(const QString &atributo, const QString &tag = {});
    // 1-based position of the last occurrence; 0 when none.
    static int PosLast(const QString &sub, const QString &texto);

    void GroupStore();
    // Grupo := the last group stored (removed when removerUltimo), or
    // Arquivo when none is stored.
    void GroupRestore(bool removerUltimo = true);

private:
    QStringList FNivel;
    QStringList FGrupos;
};

} // namespace Kestro::PDV::Fiscal::NFe
