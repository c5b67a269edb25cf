/*
 * Turns typed field values into XML elements, applying size, emptiness and decimal rules and
 * recording alerts in ListaDeAlertas instead of stopping on content that breaks them. AddNode and
 * AddNodeLiteral both lead to EscreverCampo, which writes ordinary decimals directly and sends the
 * rest through FormatarCampo. The CNPJ and CPF functions clean the document, call AddNode and add
 * their own validation alerts. Nodes are created in FDocument and returned to the caller, with a
 * null node meaning that nothing is to be written. A value that cannot be converted to a date or a
 * logical raises EConvertError.
 */
#include "nfce/document/KacXmlWriter.h"

#include "foundation/core/Excecao.h"
#include "nfce/document/TextoXml.h"
#include "nfce/document/ValidadorDocumentos.h"

#include <algorithm>
#include <cstring>

namespace Kestro::PDV::Fiscal::NFe {

namespace {

const QString kNenhumValor = QStringLiteral("Nenhum valor informado");
const QString kConteudoInvalido = QStringLiteral("Conteúdo inválido");

// The -1 for types without decimals also tells EscreverCampo that its direct path does not apply.
int CasasDecimais(TKacTipoCampo tipo) {
    switch (tipo) {
    case tcDe1: return 1;
    case tcDe2: return 2;
    case tcDe3: return 3;
    case tcDe4: return 4;
    case tcDe5: return 5;
    case tcDe6: return 6;
    case tcDe7: return 7;
    case tcDe8: return 8;
    case tcDe10: return 10;
    default: return -1;
    }
}

QDateTime DataHoraOuFalha(const TKacValor& valor) {
    if (auto dt = valor.DataHora())
        return *dt;
    throw Kestro::EConvertError(QStringLiteral("Não foi possível converter \"%1\" em data e hora.").arg(valor.Texto()));
}

QString Booleano(const TKacValor& valor) {
    // A null value counts as false; a value that is present but cannot be read as a logical
    // raises.
    const auto b = valor.IsNull() ? std::optional<bool>(false) : valor.Booleano();
    if (!b)
        throw Kestro::EConvertError(QStringLiteral("Não foi possível converter \"%1\" em lógico.").arg(valor.Texto()));
    return *b ? QStringLiteral("true") : QStringLiteral("false");
}

// "versao=4.00" or "versao=\"4.00\"": name and value, quotes removed.
std::pair<QString, QString> SepararAtributo(const QString& atributo) {
    QStringList partes;
    QString atual;
    bool entreAspas = false;
    // An "=" inside quotes belongs to the value: a="x=y" gives the name a and the value x=y.
    // Without any "=" the value comes back empty.
    for (QChar c : atributo) {
        if (c == u'"') {
            entreAspas = !entreAspas;
            continue;
        }
        if (c == u'=' && !entreAspas) {
            partes << atual;
            atual.clear();
            continue;
        }
        atual += c;
    }
    partes << atual;
    return {Aparar(partes.value(0)), Aparar(partes.value(1))};
}

} // namespace

// Here ocorrencias tells an optional field (0) from a required one (1): a zero number counts as
// empty in the former and is written in the latter. Content problems are returned in the result
// for the caller to record, but a date or logical that cannot be converted raises.
TCampoFormatado FormatarCampo(TKacTipoCampo tipo, const TKacValor& valor, int min, int max, int ocorrencias,
                              const TOpcoesFormatoCampo& opcoes) {
    const bool legado = opcoes.Formatos == TFormatosCampo::Legado;
    TCampoFormatado r;
    QString& texto = r.Texto;
    bool& vazio = r.Vazio;
    switch (tipo) {
    case tcStr:
        texto = Aparar(valor.Texto());
        vazio = texto.isEmpty();
        break;
    case tcStrOrig:
        texto = valor.Texto();
        vazio = texto.isEmpty();
        break;
    case tcNumStr:
        texto = Aparar(valor.Texto());
        // Emptiness is decided before the padding; afterwards an empty value with a minimum of 4
        // would already hold four characters and look filled.
        vazio = texto.isEmpty();
        texto = PreencherEsquerda(texto, min);
        break;
    case tcEsp:
        texto = Aparar(valor.Texto());
        r.ConteudoInvalido = !EhSomenteDigitos(texto);
        vazio = texto.isEmpty();
        break;
    case tcInt:
    case tcInt64: {
        int64_t n = valor.Inteiro().value_or(0);
        // A tcInt outside 32 bits is replaced by zero, so in an optional field it then counts as
        // empty and is left out. tcInt64 keeps the full range.
        if (tipo == tcInt && (n > INT32_MAX || n < INT32_MIN))
            n = 0;
        texto = PreencherEsquerda(QString::number(n), min);
        vazio = n == 0 && ocorrencias == 0;
        break;
    }
    case tcDe7:
        if (legado)
            break;
        [[fallthrough]];
    case tcDe1:
    case tcDe2:
    case tcDe3:
    case tcDe4:
    case tcDe5:
    case tcDe6:
    case tcDe8:
    case tcDe10: {
        // The caller's sizes count digits without the separator: a minimum of 4 becomes 5
        // characters, so 1.5 with two decimals is written "01.50". With SuprimirDecimais the sizes
        // are taken as given.
        if (!opcoes.SuprimirDecimais) {
            // The separator counts in the sizes.
            ++min;
            ++max;
        }
        const auto d = valor.Decimal();
        // A value with no decimal reading is written as zero with two places whatever the type,
        // and is empty if the field is optional.
        if (!d) {
            texto = QStringLiteral("0") + opcoes.DecimalChar + QStringLiteral("00");
            vazio = ocorrencias == 0;
        } else {
            const int casas = CasasDecimais(tipo);
            texto = (opcoes.SuprimirDecimais && d->EhInteiro()) ? d->Texto(0) : d->Texto(casas, opcoes.DecimalChar);
            vazio = d->IsZero() && ocorrencias == 0;
            // The text above is already rounded to the type's places; this alert reports the
            // digits that rounding dropped, for instance 12.345 in a two-decimal field, and does
            // not prevent the writing.
            if (!d->CabeEmCasas(casas))
                r.AlertaDecimais = QStringLiteral("Numero máximo de casas decimais permitidas %1").arg(casas);
        }
        texto = PreencherEsquerda(texto, min);
        break;
    }
    case tcDatHorCFe:
        if (!legado)
            break;
        [[fallthrough]];
    case tcDat:
    case tcDatCFe:
    case tcDatHor:
    case tcDatVcto: {
        const QDateTime dt = DataHoraOuFalha(valor);
        // A zero date leaves the text blank and the field empty, so a required one becomes an
        // empty element and an optional one disappears.
        vazio = EhDataZero(dt.date());
        if (!vazio) {
            const QDate d = dt.date();
            const QString hora = dt.time().toString(QStringLiteral("hh:mm:ss"));
            switch (tipo) {
            case tcDat: texto = d.toString(QStringLiteral("yyyy-MM-dd")); break;
            case tcDatCFe: texto = d.toString(QStringLiteral("yyyyMMdd")); break;
            case tcDatVcto: texto = d.toString(QStringLiteral("dd/MM/yyyy")); break;
            case tcDatHorCFe: texto = d.toString(QStringLiteral("yyyyMMdd")) + QString(hora).remove(u':'); break;
            default: texto = d.toString(QStringLiteral("yyyy-MM-dd")) + u'T' + hora;
            }
        }
        break;
    }
    case tcHor:
    case tcHorCFe: {
        const QTime t = DataHoraOuFalha(valor).time();
        // Midnight is indistinguishable from an unset time here, so 00:00:00 counts as empty in
        // the time-only types. The date-and-time types test the date instead and do write
        // midnight.
        vazio = !t.isValid() || (t.hour() == 0 && t.minute() == 0 && t.second() == 0);
        if (!vazio)
            texto = t.toString(tipo == tcHor ? QStringLiteral("hh:mm:ss") : QStringLiteral("hhmmss"));
        break;
    }
    case tcBool:
        if (!legado)
            texto = Booleano(valor);
        break;
    case tcBoolStr:
        if (legado)
            texto = Booleano(valor);
        break;
    case tcDatUSA:
    case tcDatBol:
        // No text form: an element with empty content.
        break;
    }

    QString& alerta = r.Alerta;
    // The checks run from weakest to strongest: the short-size alert gives way to one already set,
    // while the long-size alert replaces whatever came before. A minimum of 0 lets a required
    // field be empty without an alert.
    if (ocorrencias == 1 && vazio && min > 0)
        alerta = kNenhumValor;
    // Very short texts are exempt: outside the legacy formats a minimum of 3 raises the alert for
    // "AB" but not for "A", while the legacy formats exempt just the empty text.
    if (texto.size() < min && alerta.isEmpty() && texto.size() >= (legado ? 1 : 2))
        alerta = QStringLiteral("Tamanho menor que o mínimo permitido");
    if (texto.size() > max)
        alerta = QStringLiteral("Tamanho maior que o máximo permitido");
    // The value is appended as received, not as formatted, so the alert shows what the caller
    // supplied. An empty field has nothing to show.
    if (!alerta.isEmpty() && !alerta.contains(kNenhumValor) && !vazio)
        alerta += QStringLiteral(" [") + valor.Texto() + u']';
    return r;
}

TKacXmlWriter::TKacXmlWriter() = default;
TKacXmlWriter::~TKacXmlWriter() = default;

TKacXmlWriterOptions& TKacXmlWriter::Opcoes() {
    // Created on first use and kept, so changes made through the returned reference hold for later
    // fields.
    if (!FOpcoes)
        FOpcoes = CreateOptions();
    return *FOpcoes;
}

TKacXmlNode TKacXmlWriter::CreateElement(const QString& nome, const QString& ns, const QString& prefixo) {
    // PrefixoPadrao becomes part of the element name itself, apart from the prefixo argument that
    // is passed on to the document.
    const QString n = PrefixoPadrao.isEmpty() ? nome : PrefixoPadrao + u':' + nome;
    return FDocument.CreateElement(n, ns, prefixo);
}

namespace {

// The names of a field given as texts.
struct TNomesTexto {
    // These are references to the caller's strings, so the object must not outlive the call that
    // builds it; AddNode passes it as a temporary while id and tag are still in scope.
    TKacXmlWriter& Escritor;
    const QString& IdAparado;
    const QString& TagAparada;
    const QString& DescricaoTexto;
    const QString& Id() const { return IdAparado; }
    const QString& Tag() const { return TagAparada; }
    const QString& Descricao() const { return DescricaoTexto; }
    TKacXmlNode Elemento() const { return Escritor.CreateElement(TagAparada); }
};

// The names of a field given as C strings, the tag of printable ASCII.
struct TNomesAscii {
    // Offers the same functions as TNomesTexto so that EscreverCampo serves both, but builds the
    // QStrings when they are asked for. A field without alerts never pays for them.
    TKacXmlDocument& Documento;
    const char* IdAscii;
    const char* TagAscii;
    QStringView DescricaoTexto;
    QString Id() const { return Aparar(QString::fromLatin1(IdAscii)); }
    QString Tag() const { return QString::fromLatin1(TagAscii); }
    QString Descricao() const { return DescricaoTexto.toString(); }
    TKacXmlNode Elemento() const { return Documento.CreateElementAscii(TagAscii); }
};

// Printable ASCII without blanks: Aparar leaves it as it is, and its
// Latin-1 and UTF-8 forms are the same bytes.
bool NomeAsciiSimples(const char* s) {
    if (!*s)
        return false;
    for (; *s; ++s)
        if (static_cast<unsigned char>(*s) <= 32 || static_cast<unsigned char>(*s) >= 127)
            return false;
    return true;
}

} // namespace

template <class TNomes>
TKacXmlNode TKacXmlWriter::EscreverCampo(TKacTipoCampo tipo, const TNomes& nomes, int min, int max, int ocorrencias,
                                         const TKacValor& valor, bool parseTextoXml, const QString& atributo) {
    // Both paths below must give the same text and emptiness for a decimal, so a change to the
    // decimal rules of FormatarCampo has to be repeated in the direct path.
    TKacXmlWriterOptions& op = Opcoes();

    // Most fields are a decimal within its size and decimals: its text is
    // made on the stack and written as it is (digits, a sign and the
    // separator are left alone by the text filter), with no alert to record. FormatarCampo
    // makes the same text; any other case goes through it.
    const TDecimal* decimal = valor.DecimalGuardado();
    const int casas = CasasDecimais(tipo);
    // Each condition rules out a case the direct path does not handle: suppressed decimals,
    // validation without nodes, an attribute, or digits beyond the type's places, which need an
    // alert. The separator is limited to two characters because it is narrowed to a char, and the
    // bound on min keeps the padding inside the buffer.
    if (decimal && casas > 0 && !op.SuprimirDecimais && !op.SomenteValidar && atributo.isEmpty() &&
        decimal->CabeEmCasas(casas) && (op.DecimalChar == u'.' || op.DecimalChar == u',') &&
        min + 1 < TDecimal::TamanhoTextoMaximo) {
        char texto[TDecimal::TamanhoTextoMaximo];
        const int n = decimal->TextoAscii(casas, char(op.DecimalChar.unicode()), texto);
        // Padded with zeros to the minimum; the separator counts in the sizes.
        const int tamanho = std::max(n, min + 1);
        // The extra 1 is the separator. A longer text falls through to FormatarCampo, which makes
        // it again and raises the size alert.
        if (tamanho <= max + 1) {
            // Matches the emptiness rule of FormatarCampo: an optional zero produces no element.
            if (decimal->IsZero() && ocorrencias == 0)
                return {};
            // Source and destination overlap in the same buffer, hence memmove. For 1.5 with two
            // decimals and a minimum of 4, n is 4 and tamanho 5: the text moves one place and a
            // zero fills the front.
            std::memmove(texto + (tamanho - n), texto, std::size_t(n));
            std::memset(texto, '0', std::size_t(tamanho - n));
            TKacXmlNode no = nomes.Elemento();
            no.SetContentUtf8(texto, tamanho);
            return no;
        }
    }

    const TCampoFormatado campo =
        FormatarCampo(tipo, valor, min, max, ocorrencias, {op.DecimalChar, op.SuprimirDecimais});
    // The alerts are recorded before the decisions about writing, so validation without nodes and
    // omitted fields still report their problems.
    if (campo.ConteudoInvalido)
        wAlerta(nomes.Id(), nomes.Tag(), nomes.Descricao(), kConteudoInvalido);
    if (!campo.Alerta.isEmpty())
        wAlerta(nomes.Id(), nomes.Tag(), nomes.Descricao(), campo.Alerta);
    if (!campo.AlertaDecimais.isEmpty())
        wAlerta(nomes.Id(), nomes.Tag(), nomes.Descricao(), campo.AlertaDecimais);
    const QString& texto = campo.Texto;
    const bool vazio = campo.Vazio;

    if (op.SomenteValidar)
        return {};
    // A required field without a value keeps its place in the document as an element with no
    // content; an optional one yields a null node.
    if (ocorrencias == 1 && vazio)
        return nomes.Elemento();
    if (vazio)
        return {};

    TKacXmlNode no = nomes.Elemento();
    // With parseTextoXml false the text goes in exactly as formatted, without the accent, space
    // and line-break treatment of the options.
    no.SetContent(parseTextoXml ? NormalizarTextoXml(op.RetirarEspacos, texto, op.RetirarAcentos, true, op.QuebraLinha)
                                : texto);
    if (!atributo.isEmpty()) {
        const auto [nome, conteudo] = SepararAtributo(atributo);
        if (!nome.isEmpty())
            no.SetAttribute(nome, conteudo);
    }
    return no;
}

TKacXmlNode TKacXmlWriter::AddNode(TKacTipoCampo tipo, const QString& idBruto, const QString& tagBruta, int min,
                                   int max, int ocorrencias, const TKacValor& valor, const QString& descricao,
                                   bool parseTextoXml, const QString& atributoBruto) {
    // A negative count skips the field altogether: the value is not even formatted, so no alert or
    // conversion error can come from it.
    if (ocorrencias < 0)
        return {};
    const QString id = Aparar(idBruto);
    const QString tag = Aparar(tagBruta);
    return EscreverCampo(tipo, TNomesTexto{*this, id, tag, descricao}, min, max, ocorrencias, valor, parseTextoXml,
                         Aparar(atributoBruto));
}

TKacXmlNode TKacXmlWriter::AddNodeLiteral(TKacTipoCampo tipo, const char* id, const char* tag, int min, int max,
                                          int ocorrencias, const TKacValor& valor, QStringView descricao) {
    // The ASCII route creates the element directly from the tag and so bypasses CreateElement,
    // where the default prefix is added. A prefix, or a tag that trimming or encoding could
    // change, therefore takes the general route.
    if (!PrefixoPadrao.isEmpty() || !NomeAsciiSimples(tag))
        return AddNode(tipo, QString::fromLatin1(id), QString::fromLatin1(tag), min, max, ocorrencias, valor,
                       descricao.toString());
    if (ocorrencias < 0)
        return {};
    return EscreverCampo(tipo, TNomesAscii{FDocument, id, tag, descricao}, min, max, ocorrencias, valor, true,
                         QString());
}

TKacXmlNode TKacXmlWriter::AddNodeCNPJCPF(const QString& id1, const QString& id2, const QString& cnpjCpf,
                                          bool obrigatorio, bool preencheZeros) {
    // Punctuation is removed first because the length chooses the element: 1 to 11 characters make
    // a CPF, more than that a CNPJ. An empty document also takes the CNPJ branch, so a required
    // one without zero filling gives an empty CNPJ element, and the minimum of 0 avoids the
    // missing-value alert.
    QString doc = ApenasLetrasENumeros(Aparar(cnpjCpf));
    const int ocorrencias = obrigatorio ? 1 : 0;
    TKacXmlNode no;
    if (!doc.isEmpty() && doc.size() <= 11) {
        // The filling happens after the choice of element, so with preencheZeros a 10-character
        // document becomes an 11-character CPF, and one of 12 a 14-character CNPJ.
        if (preencheZeros && doc.size() != 11)
            doc = PreencherEsquerda(doc, 11);
        no = AddNode(tcStr, id2, QStringLiteral("CPF"), 0, 11, ocorrencias, doc);
        if (!ValidarCPF(doc))
            wAlerta(id2, QStringLiteral("CPF"), QStringLiteral("CPF"), kConteudoInvalido);
    } else {
        if (preencheZeros && (obrigatorio || !doc.isEmpty()) && doc.size() != 14)
            doc = PreencherEsquerda(doc, 14, u'0', true);
        no = AddNode(tcStr, id1, QStringLiteral("CNPJ"), 0, 14, ocorrencias, doc);
        if (!doc.isEmpty() && !ValidarCNPJ(doc))
            wAlerta(id1, QStringLiteral("CNPJ"), QStringLiteral("CNPJ"), kConteudoInvalido);
    }
    // Measured after the filling, so with preencheZeros a short document no longer counts as a
    // wrong length. Otherwise one of 9 or 12 characters gets this alert under both ids, besides
    // any from the validation above.
    const auto n = doc.size();
    if (n != 0 && n != 11 && n != 14)
        wAlerta(id1 + u'-' + id2, QStringLiteral("CNPJ-CPF"), QStringLiteral("CNPJ/CPF"), kConteudoInvalido);
    return no;
}

TKacXmlNode TKacXmlWriter::AddNodeCNPJ(const QString& id, const QString& cnpj, int cPais, bool obrigatorio) {
    // For any other country code the content of cnpj is ignored and an empty element is written
    // even when obrigatorio is false, since the count passed is 1. The minimum of 0 keeps it free
    // of alerts.
    if (cPais != 1058)
        return AddNode(tcStr, id, QStringLiteral("CNPJ"), 0, 0, 1, QString());
    // Letters survive the cleaning and are put in upper case before both the writing and the
    // validation, so the two see the same text.
    const QString doc = ApenasLetrasENumeros(Aparar(cnpj)).toUpper();
    TKacXmlNode no = AddNode(tcStr, id, QStringLiteral("CNPJ"), 14, 14, obrigatorio ? 1 : 0, doc,
                             QStringLiteral("CNPJ(MF)"));
    if (!ValidarCNPJ(doc))
        wAlerta(id, QStringLiteral("CNPJ"), QStringLiteral("CNPJ(MF)"), kConteudoInvalido);
    return no;
}

void TKacXmlWriter::wAlerta(const QString& id, const QString& tag, const QString& descricao, const QString& alerta) {
    if (Aparar(alerta).isEmpty())
        return;
    // "%TAGNIVEL%" stays as written: this engine keeps no path of groups.
    QString linha = Opcoes().FormatoAlerta;
    // The replacements work on a copy of the configured format, which stays intact for the next
    // alert. A marker absent from the format is simply not filled.
    linha.replace(QStringLiteral("%TAG%"), tag);
    linha.replace(QStringLiteral("%ID%"), id);
    linha.replace(QStringLiteral("%MSG%"), alerta);
    linha.replace(QStringLiteral("%DESCRICAO%"), Aparar(descricao));
    ListaDeAlertas << linha;
}

TKacXmlNode TKacXmlWriter::GerarSignature(const TSignature& assinatura) {
    using namespace AlgoritmosXmlDSig;
    const QString ns = QString::fromLatin1(Namespace);
    // Every element in the signature namespace, so the tree is right for a
    // signer working on the document itself; only the root declares it.
    auto novo = [&](TKacXmlNode pai, const char* nome) {
        // Returns the child just appended, which allows the nested calls below. The order of the
        // calls is the order of the elements, and the XML signature schema fixes it: SignedInfo,
        // SignatureValue, KeyInfo. Elements are created on FDocument directly, so PrefixoPadrao
        // does not reach them.
        return pai.AppendChild(FDocument.CreateElement(QString::fromLatin1(nome), ns));
    };
    auto algoritmo = [](TKacXmlNode no, const char* uri) {
        no.SetAttribute(QStringLiteral("Algorithm"), QString::fromLatin1(uri));
        return no;
    };
    TKacXmlNode sig = FDocument.CreateElement(QStringLiteral("Signature"), ns);
    TKacXmlNode info = novo(sig, "SignedInfo");
    algoritmo(novo(info, "CanonicalizationMethod"), C14N);
    algoritmo(novo(info, "SignatureMethod"), RsaSha1);
    TKacXmlNode ref = novo(info, "Reference");
    ref.SetAttribute(QStringLiteral("URI"), assinatura.URI);
    TKacXmlNode transf = novo(ref, "Transforms");
    // Transforms apply in document order: the enveloped one takes the signature out of the content
    // before C14N canonicalises it, so this must stay first.
    algoritmo(novo(transf, "Transform"), Envelopada);
    algoritmo(novo(transf, "Transform"), C14N);
    algoritmo(novo(ref, "DigestMethod"), Sha1);
    // The digest, the signature value and the certificate are copied from assinatura as they are;
    // nothing is calculated here. The finished tree is returned unattached, for the caller to
    // place.
    novo(ref, "DigestValue").SetContent(assinatura.DigestValue);
    novo(sig, "SignatureValue").SetContent(assinatura.SignatureValue);
    novo(novo(novo(sig, "KeyInfo"), "X509Data"), "X509Certificate").SetContent(assinatura.X509Certificate);
    return sig;
}

QString TKacXmlWriter::Xml() const {
    // A const method cannot create the options as Opcoes() does, so while none exist the output is
    // not indented.
    return FDocument.SaveToXml({.OmitirDeclaracao = true, .Identar = FOpcoes && FOpcoes->IdentarXML});
}

} // namespace Kestro::PDV::Fiscal::NFe
