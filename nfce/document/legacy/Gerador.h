#pragma once
// The older XML writer: writes XML as text, tag by tag, into one growing
// string, with the field formats and alerts of the document engine but no
// document tree. The fiscal files write their menuFiscal XML and its
// signature with it (groups with wGrupo, fields with wCampo; success means
// an empty alert list).
//
// Texts stay Unicode all the way: field content is filtered (accents,
// blanks, line breaks) and escaped, never squeezed through an 8-bit code
// page. One writer belongs to one thread at a time.
#include <QString>
#include <QStringList>
#include <cstdint>

#include "nfce/document/ConversaoDFe.h"
#include "nfce/document/ValorCampo.h"

namespace Kestro::PDV::Fiscal::NFe {

struct TGeradorOpcoes {
    QChar DecimalChar = u'.';
    bool SomenteValidar = false;
    bool IdentarXML = false;
    bool RetirarEspacos = true;
    bool RetirarAcentos = true;
    int NivelIdentacao = 0; // current level, kept by wGrupo
    int TamanhoIdentacao = 3;
    bool SuprimirDecimais = false;
    bool TagVaziaNoFormatoResumido = true;
    QString FormatoAlerta = QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    // Empty: line breaks in filtered content disappear.
    QString QuebraLinha;
};

enum TpcnFormatoGravacao : std::uint8_t { fgXML, fgTXT };

class TGerador {
public:
    // The XML written so far; callers empty it before a document.
    QString ArquivoFormatoXML;
    // The TXT form built from LayoutArquivoTXT (nothing while it is empty).
    QString ArquivoFormatoTXT;
    QStringList LayoutArquivoTXT;
    QStringList ListaDeAlertas;
    // Identifier of the last group, upper case.
    QString IDNivel;
    TGeradorOpcoes Opcoes;
    // Put in front of every tag name written.
    QString Prefixo;
    // Tag beginnings separated and enclosed by "|": a group whose text
    // begins with one is kept out of the tag path, or moves the
    // indentation one level back.
    QString IgnorarTagNivel;
    QString IgnorarTagIdentacao;

    // The path of open groups ("<NFe><infNFe>"), used for %TAGNIVEL%.
    const QString &TagNivel() const { return FTagNivel; }

    // A start tag, or an end tag when `tag` begins with "/"; `tag` may hold
    // attributes and end with "/" for an empty element.
    void wGrupo(const QString &tag, const QString &id = {}, bool identar = true);
    // One field; `ocorrencias` 1 required, 0 optional, negative never
    // written; `atributo` raw attribute text (name="value") put into the
    // start tag. Raises Kestro::EConvertError for a date type given a value
    // that is no date; every data problem is an alert.
    void wCampo(TKacTipoCampo tipo, const QString &id, const QString &tag, int min, int max, int ocorrencias,
                const TKacValor &valor, const QString &descricao = {}, bool parseTextoXml = true,
                const QString &atributo = {});
    // "CPF" for 1 to 11 digits, else "CNPJ" (digits only), with their checks.
    void wCampoCNPJCPF(const QString &id1, const QString &id2, const QString &cnpjCpf, bool obrigatorio = true,
                       bool preencheZeros = true);
    void wCampoCNPJ(const QString &id, const QString &cnpj, int cPais, bool obrigatorio);
    void wCampoCPF(const QString &id, const QString &cpf, int cPais, bool obrigatorio);
    void wAlerta(const QString &id, const QString &tag, const QString &descricao, const QString &alerta);
    // Appends the text as it is.
    void wTexto(const QString &texto);

    // TXT form.
    void gtNivel(const QString &id);
    void gtCampo(const QString &tag, const QString &conteudo);
    void gtAjustarRegistros(const QString &id);

    // Writes the XML or TXT form to the file (UTF-8, through a temporary
    // file renamed over the target). Raises Kestro::Exception when the file
    // cannot be written.
    bool SalvarArquivo(const QString &caminho, TpcnFormatoGravacao formato = fgXML) const;

private:
    QString Identacao() const;
    bool ComecaComItem(const QString &texto, const QString &lista) const;

    QString FTagNivel;
};

// The field filter of this writer: accents replaced (RetirarAcentos),
// "&", "<", ">", '"' and "'" escaped, runs of blanks reduced
// (RetirarEspacos), line breaks turned into `quebraLinha`, trimmed.
QString PrepararTextoXml(bool retirarEspacos, const QString &texto, bool retirarAcentos = true,
                         bool substituirQuebrasLinha = true, const QString &quebraLinha = {});
// The number left-padded with "0" to `tamanho`; a longer one keeps its
// last `tamanho` characters (12345, 3 gives "345").
QString PoemZeros(int64_t valor, int tamanho);
// 1-based position of `sub` in `texto` from `inicio` (1-based); 0 when absent.
int PosEx(const QString &sub, const QString &texto, int inicio = 1);

} // namespace Kestro::PDV::Fiscal::NFe
