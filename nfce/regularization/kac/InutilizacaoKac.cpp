/*
 * Builds, signs, proves and transmits requests that void NFC-e numbers, either a single number
 * tied to an original and its substitute or a range requested by hand. On both paths the request
 * is checked, written as XML, signed and validated against the schema, and the resulting text is
 * what the caller keeps. Before a send, the kept text is read back and compared with the request
 * field by field, then becomes the message unchanged. Both paths share the sending and the reading
 * of answers, where a context holding the request's identity decides whether an answer belongs to
 * it.
 */
#include "nfce/regularization/kac/InutilizacaoKac.h"

#include "foundation/core/Hash.h"
#include "foundation/core/RelogioPrograma.h"
#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/CodigosUF.h"
#include "nfce/document/TextoXml.h"
#include "nfce/emission/GatewayNFCe.h"
#include "nfce/emission/RegrasInutilizacao.h"
#include "nfce/regularization/kac/internal/ComponenteRegularizacao.h"
#include "nfce/sefaz/nfe/InutNFe.h"
#include "nfce/sefaz/nfe/WebServicesNFe.h"
#include "nfce/xml/KacXmlDocument.h"

namespace Kestro::PDV::Fiscal {

using namespace NFe;

namespace {


// XML 1.0 allows only tab, line feed and carriage return below code 32. Any other control
// character would make the document malformed even when escaped, so it has to be refused before
// writing.
bool JustificativaSemControle(const QString& j) {
    for (const QChar c : j)
        if (c.unicode() < 32 && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
    return true;
}

QString SchemaInutilizacao(TKacNFe& nfe) { return nfe.GerarNomeArqSchema(LayNfeInutilizacao, 4.00); }

// A prepared request's signature and schema, on one reading of its text.
void ConferirAssinaturaESchema(TKacNFe& nfe, const QString& xml) {
    Xml::TKacXmlDocument documento;
    documento.LoadFromXml(xml.toUtf8());
    QString erro;
    // The signature is checked before the schema, so when both are wrong the signature's message
    // is the one reported.
    if (!nfe.SSL().VerificarAssinaturaDocumento(documento, erro, {}, QStringLiteral("infInut")))
        throw EPreparacaoNFCe(erro);
    if (!nfe.SSL().ValidarDocumento(documento, SchemaInutilizacao(nfe), erro))
        throw EPreparacaoNFCe(erro);
}

// The voiding web service sending a stored text as it is.
class TInutilizacaoPersistida final : public TNFeInutilizacao {
public:
    TInutilizacaoPersistida(TKacNFe& nfe, QString xml, const QString& id, const QString& cnpj, int serie, int ano,
                            int inicio, int fim, const QString& justificativa)
        : TNFeInutilizacao(nfe), FXMLPersistido(std::move(xml)) {
        // These fields do not alter the message, which DefinirDadosMsg takes from the text alone.
        // They must therefore describe the same range as the text; both transmit functions make
        // sure of that by validating the stored XML first.
        ID = id;
        CNPJ = cnpj;
        Modelo = 65;
        Serie = serie;
        Ano = ano;
        NumeroInicial = inicio;
        NumeroFinal = fim;
        SetJustificativa(justificativa);
    }

protected:
    void DefinirDadosMsg() override {
        // A blank text is refused here, so an empty message does not reach the service.
        if (FXMLPersistido.trimmed().isEmpty())
            throw EPreparacaoNFCe(QStringLiteral("XML de inutilizacao nao preparado"));
        DadosMsg = FXMLPersistido.toUtf8();
    }

private:
    QString FXMLPersistido;
};

// Sends the stored text and classifies the raw answer, raised or not.
TRetornoInutilizacaoNFCe EnviarPersistida(TInutilizacaoPersistida& servico, const TContextoRetornoInutilizacao& c) {
    QString falha;
    try {
        (void)servico.Executar();
    } catch (const std::exception& e) {
        falha = NomeClasseExcecao(e) + QStringLiteral(": ") + MensagemExcecao(e);
    }
    // The answer is interpreted even after an exception, since it may have arrived before the
    // failure. The last argument is true because this answer comes from this very send, which
    // allows a rejection with missing identity fields to be accepted.
    TRetornoInutilizacaoNFCe r = InterpretarRetornoInutilizacao(c, QString::fromUtf8(servico.RetWS), true);
    // A proven homologation keeps its own reason text. In the other cases the exception text
    // replaces it, while the type read from the answer stays.
    if (!falha.isEmpty() && r.Tipo != riHomologado)
        r.Mensagem = falha;
    return r;
}

// Fixed widths make the identifier 43 characters long: state 35, year 2024, series 1 and number 10
// give ID, 35, 24, the 14-digit CNPJ, 65, 001, 000000010 and 000000010. Stored XML is compared
// with this text, so any change in padding would make requests already prepared fail their check.
QString Identificador(const QString& cuf, int ano, const QString& cnpj, int serie, int inicio, int fim) {
    return QStringLiteral("ID%1%2%3%4%5%6%7")
        .arg(cuf)
        .arg(ano % 100, 2, 10, QLatin1Char('0'))
        .arg(cnpj)
        .arg(QStringLiteral("65"))
        .arg(serie, 3, 10, QLatin1Char('0'))
        .arg(inicio, 9, 10, QLatin1Char('0'))
        .arg(fim, 9, 10, QLatin1Char('0'));
}

} // namespace

// The state code comes from the first two digits of the original key, and a single number is sent
// as a range whose two ends are equal.
QString IdentificadorInutilizacao(const TPedidoInutilizacaoNFCe& p) {
    return Identificador(p.ChaveOriginal.left(2), p.Ano, p.CNPJ, p.Serie, p.Numero, p.Numero);
}

void ValidarIdentidadeInutilizacao(TKacNFe& nfe, const TPedidoInutilizacaoNFCe& p, const QDateTime& referencia) {
    ExigirInutilizacaoAplicavel(p.UF, referencia);
    // Only Pendente and Preparado pass here. A caller checking a request in a later state has to
    // adjust the state first, as ValidarInutilizacaoPersistida does on a copy.
    if (p.IDOriginal.isEmpty() || p.IDSubstituta.isEmpty() || p.IDOriginal == p.IDSubstituta ||
        p.IDConsulta.isEmpty() || p.Acao != AcaoInutilizar ||
        (p.Estado != EstadoDecisaoNumeracao::Pendente && p.Estado != EstadoDecisaoNumeracao::Preparado) ||
        p.Ano < 2006 || p.Ano > referencia.date().year() || p.Serie < 0 || p.Serie > 999 || p.Numero < 1 ||
        p.Numero > 999999999 || (p.Ambiente != 1 && p.Ambiente != 2) || p.CNPJ.size() != 14)
        throw EPreparacaoNFCe(QStringLiteral("Identidade da inutilizacao invalida"));
    const QString& o = p.ChaveOriginal;
    const QString& s = p.ChaveSubstituta;
    // Positions in the 44-digit key: state at 0, year at 2, CNPJ at 6, model at 20, series at 22,
    // number at 25 and emission type at 34. The original must be a normal emission (1) and the
    // substitute an offline one (9). For series 1 and number 10 of 2024, the original must hold
    // 001, 000000010 and 24 at those places. The substitute's own series and number are not
    // compared.
    const bool chaves = o.size() == 44 && s.size() == 44 && ValidarChave(o) && ValidarChave(s) &&
                        o.mid(6, 14) == p.CNPJ && s.mid(6, 14) == p.CNPJ && o.mid(20, 2) == u"65" &&
                        s.mid(20, 2) == u"65" && o[34] == u'1' && s[34] == u'9' && o.left(2) == s.left(2) &&
                        o.mid(22, 3) == QStringLiteral("%1").arg(p.Serie, 3, 10, QLatin1Char('0')) &&
                        o.mid(25, 9) == QStringLiteral("%1").arg(p.Numero, 9, 10, QLatin1Char('0')) &&
                        o.mid(2, 2) == QStringLiteral("%1").arg(p.Ano % 100, 2, 10, QLatin1Char('0')) &&
                        CUFtoUF(o.left(2).toInt()) == p.UF.trimmed().toUpper();
    if (!chaves)
        throw EPreparacaoNFCe(QStringLiteral("Numeracao nao representa a chave normal original"));
    // The minimum counts trimmed text but the maximum counts it raw: 14 letters followed by spaces
    // are too short, and 250 letters with 6 spaces are too long.
    if (AmbienteDoComponente(nfe) != p.Ambiente || p.Justificativa.trimmed().size() < 15 || p.Justificativa.size() > 255)
        throw EPreparacaoNFCe(QStringLiteral("Ambiente ou justificativa da inutilizacao invalidos"));
    if (!JustificativaSemControle(p.Justificativa))
        throw EPreparacaoNFCe(QStringLiteral("Justificativa possui caractere invalido para XML"));
}

QString MontarXMLInutilizacao(TKacNFe& nfe, const TPedidoInutilizacaoNFCe& p, const QDateTime& referencia) {
    // Validation has to come first, because the lines below cut the state out of the key without
    // checking its length or content.
    ValidarIdentidadeInutilizacao(nfe, p, referencia);
    TinutNFe inut;
    inut.tpAmb = nfe.Configuracoes().WebServices().Ambiente;
    inut.cUF = p.ChaveOriginal.left(2).toInt();
    inut.ano = p.Ano;
    inut.CNPJ = p.CNPJ;
    inut.modelo = 65;
    inut.serie = p.Serie;
    inut.nNFIni = inut.nNFFin = p.Numero;
    // As decided: the writer escapes it (escaping here too would store "&amp;amp;").
    inut.xJust = p.Justificativa;
    inut.Versao = QStringLiteral("4.00");
    return inut.GerarXML();
}

// Returns the signed text only when the schema check passed. Failures of the signing library are
// turned into EPreparacaoNFCe, so callers handle one exception type.
QString AssinarEValidarInutilizacao(TKacNFe& nfe, const QString& xml) {
    try {
        QString erro;
        bool valido = false;
        const QString assinado = QString::fromUtf8(nfe.SSL().AssinarEValidar(
            xml.toUtf8(), QStringLiteral("inutNFe"), QStringLiteral("infInut"), SchemaInutilizacao(nfe), valido, erro));
        if (!valido)
            throw EPreparacaoNFCe(erro);
        return assinado;
    } catch (const EPreparacaoNFCe&) {
        throw;
    } catch (const std::exception& e) {
        throw EPreparacaoNFCe(MensagemExcecao(e));
    }
}

QString PrepararXMLInutilizacao(TKacNFe& nfe, const TPedidoInutilizacaoNFCe& p, const QDateTime& referencia) {
    return AssinarEValidarInutilizacao(nfe, MontarXMLInutilizacao(nfe, p, referencia));
}

void ValidarInutilizacaoPersistida(TKacNFe& nfe, const TPedidoInutilizacaoNFCe& p) {
    // Transmitindo and Desconhecido are accepted as well as Preparado, so a request whose earlier
    // send had no known outcome can go out again with the same text.
    if (p.XMLPreparado.isEmpty() ||
        (p.Estado != EstadoDecisaoNumeracao::Preparado && p.Estado != EstadoDecisaoNumeracao::Transmitindo &&
         p.Estado != EstadoDecisaoNumeracao::Desconhecido))
        throw EPreparacaoNFCe(QStringLiteral("Pedido nao possui XML preparado para envio ou recuperacao"));
    // The identity check refuses Transmitindo and Desconhecido, so it runs on a copy set to
    // Preparado. The caller's request keeps its real state.
    TPedidoInutilizacaoNFCe copia = p;
    copia.Estado = EstadoDecisaoNumeracao::Preparado;
    ValidarIdentidadeInutilizacao(nfe, copia, Kestro::Relogio::Agora());
    if (nfe.Configuracoes().Geral().VersaoDF != ve400)
        throw EPreparacaoNFCe(QStringLiteral("Inutilizacao preparada exige leiaute 4.00"));
    try {
        TinutNFe lido;
        const QString uf = p.UF.trimmed().toUpper();
        // The year is compared by its last two digits, so 24 and 2024 agree. The read comes first
        // in the chain because the remaining comparisons depend on it.
        if (!lido.LerXMLFromString(p.XMLPreparado) || lido.ID != IdentificadorInutilizacao(p) || lido.modelo != 65 ||
            lido.CNPJ != p.CNPJ || lido.ano % 100 != p.Ano % 100 || lido.serie != p.Serie || lido.nNFIni != p.Numero ||
            lido.nNFFin != p.Numero || CUFtoUF(lido.cUF) != uf || AmbienteNumerico(lido.tpAmb) != p.Ambiente ||
            lido.xJust != p.Justificativa)
            throw EPreparacaoNFCe(QStringLiteral("XML preparado diverge da identidade da inutilizacao"));
        // An empty digest gets its own message here, ahead of the full signature and schema proof.
        if (lido.signature.DigestValue.trimmed().isEmpty())
            throw EPreparacaoNFCe(QStringLiteral("Pedido sem assinatura"));
        ConferirAssinaturaESchema(nfe, p.XMLPreparado);
        // The component is changed only after every proof has passed, so a refused request leaves
        // these settings alone. They stay in force after the return and affect whatever uses the
        // component next.
        nfe.Configuracoes().WebServices().SetUF(uf);
        nfe.Configuracoes().Geral().SetModeloDF(moNFCe);
        nfe.Configuracoes().Geral().FormaEmissao = teNormal;
    } catch (const EPreparacaoNFCe&) {
        throw;
    } catch (const std::exception& e) {
        throw EPreparacaoNFCe(MensagemExcecao(e));
    }
}

TRetornoInutilizacaoNFCe TransmitirInutilizacaoPersistida(TKacNFe& nfe, const TPedidoInutilizacaoNFCe& p) {
    // Validation also sets the component's state, model and emission form, so it must run before
    // the service is built and executed.
    ValidarInutilizacaoPersistida(nfe, p);
    TInutilizacaoPersistida servico(nfe, p.XMLPreparado, IdentificadorInutilizacao(p), p.CNPJ, p.Serie, p.Ano,
                                    p.Numero, p.Numero, p.Justificativa);
    return EnviarPersistida(servico, ContextoRetornoInutilizacao(p));
}

TContextoRetornoInutilizacao ContextoRetornoInutilizacao(const TPedidoInutilizacaoNFCe& p) {
    return {p.CNPJ, p.UF, p.XMLPreparado, p.Ambiente, p.Ano, p.Serie, p.Numero, p.Numero};
}

TRetornoInutilizacaoNFCe InterpretarRetornoInutilizacao(const TContextoRetornoInutilizacao& c, const QString& resposta,
                                                        bool mesmaTentativa) {
    TRetornoInutilizacaoNFCe r;
    r.XML = resposta;
    // With an unusable context or a blank answer nothing can be correlated, so only the raw text
    // is returned. An answer to this same attempt also requires the prepared XML to be present.
    if (resposta.trimmed().isEmpty() || (c.Ambiente != 1 && c.Ambiente != 2) || c.NumeroInicial < 1 ||
        c.NumeroFinal > 999999999 || c.NumeroFinal < c.NumeroInicial || c.Serie < 0 || c.Serie > 999 ||
        c.CNPJ.size() != 14 || c.Ano < 2006 || (mesmaTentativa && c.XMLPreparado.isEmpty()))
        return r;
    try {
        Xml::TKacXmlDocument documento;
        documento.LoadFromXml(resposta.toUtf8());
        Xml::TKacXmlNode no = documento.Root();
        // The answer may be a bare retInutNFe or one wrapped in procInutNFe. After unwrapping,
        // both follow the same path.
        if (no && no.LocalName().compare(u"procInutNFe", Qt::CaseInsensitive) == 0)
            no = no.FindAnyNs(QStringLiteral("retInutNFe"));
        if (!no || no.LocalName().compare(u"retInutNFe", Qt::CaseInsensitive) != 0)
            return r;
        const Xml::TKacXmlNode inf = no.FindAnyNs(QStringLiteral("infInut"));
        // Presence is tested on the nodes themselves, so the comparison of environment and state
        // below does not rest on a field the answer never carried.
        if (!inf || !inf.FindAnyNs(QStringLiteral("tpAmb")) || !inf.FindAnyNs(QStringLiteral("cUF")))
            return r;
        TRetInutNFe ret;
        ret.XmlRetorno = QString::fromUtf8(no.OuterXmlAutonomo().toUtf8());
        if (!ret.LerXml())
            return r;
        // Status and reason are stored before the correlation, so an answer that turns out to name
        // another request still shows what the service said, with its type undecided.
        r.CStat = ret.cStat;
        r.Mensagem = ret.xMotivo;
        const QString uf = c.UF.trimmed().toUpper();
        if (AmbienteNumerico(ret.tpAmb) != c.Ambiente || CUFtoUF(ret.cUF) != uf)
            return r;
        const auto texto = [&](const char* nome) -> std::optional<QString> {
            const Xml::TKacXmlNode f = inf.FindAnyNs(QString::fromLatin1(nome));
            if (!f)
                return std::nullopt;
            return f.Content().trimmed();
        };
        bool faltou = false;
        // A missing field is noted but passes, while a present field with another value fails.
        // This separates an incomplete answer from one about another request.
        const auto confere = [&](const char* nome, const QString& esperado) {
            const auto v = texto(nome);
            if (!v) {
                faltou = true;
                return true;
            }
            return *v == esperado;
        };
        const auto numero = [](int n) { return QString::number(n); };
        // Text fields must match exactly, so year 2024 is expected as 24. Series and numbers are
        // compared as integers, so 001 and 1 are the same series.
        if (!confere("CNPJ", c.CNPJ) ||
            !confere("ano", QStringLiteral("%1").arg(c.Ano % 100, 2, 10, QLatin1Char('0'))) ||
            !confere("mod", QStringLiteral("65")) ||
            (texto("serie") && texto("serie")->toInt() != c.Serie) ||
            (texto("nNFIni") && texto("nNFIni")->toInt() != c.NumeroInicial) ||
            (texto("nNFFin") && texto("nNFFin")->toInt() != c.NumeroFinal))
            return r;
        (void)numero;
        faltou = faltou || !texto("serie") || !texto("nNFIni") || !texto("nNFFin");
        // Missing fields are tolerated only for a status of 200 or more on the same attempt. A 102
        // without its series, for example, returns here undecided, because a homologation has to
        // name its range.
        if (faltou && !(mesmaTentativa && r.CStat >= 200))
            return r;
        // The identity is filled from the request's context, not from the answer.
        // IdentidadeCorrelacionada records that some field was missing and the link rests on the
        // attempt.
        r.CNPJ = c.CNPJ;
        r.UF = uf;
        r.Ambiente = c.Ambiente;
        r.Ano = c.Ano;
        r.Modelo = 65;
        r.Serie = c.Serie;
        r.NumeroInicial = c.NumeroInicial;
        r.NumeroFinal = c.NumeroFinal;
        r.Protocolo = ret.nProt;
        r.RecebidoEm = ret.dhRecbto;
        r.IdentidadeCorrelacionada = faltou;
        // 563 must be tested before the general rejection range. With a 15- or 17-digit protocol
        // and a valid receipt time it counts as homologated; without them it stays undecided
        // rather than rejected, because this branch has already taken it.
        if (r.CStat == 102 || r.CStat == 563) {
            if ((r.Protocolo.size() == 15 || r.Protocolo.size() == 17) && NFe::EhSomenteDigitos(r.Protocolo) && r.RecebidoEm.isValid())
                r.Tipo = riHomologado;
        } else if (r.CStat >= 200) {
            r.Tipo = riRejeitado;
        }
    } catch (...) {
        // Whatever was read stays; the outcome is not established.
    }
    return r;
}

// --- manual voiding of a range ------------------------------------------

namespace {

// The stored XML must carry exactly the request, signed and schema-valid.
void ConferirXMLManual(TKacNFe& nfe, const TPedidoInutilizacaoManual& p, const QString& xml) {
    // Expects a request that is already normalised, since CNPJ, state and justification are
    // compared exactly with what the XML holds.
    try {
        TinutNFe lido;
        const TFaixaInutilizacaoNFCe& f = p.Faixa;
        if (!lido.LerXMLFromString(xml) ||
            lido.ID != Identificador(QString::number(UFtoCUF(p.UF)), f.Ano, p.CNPJ, f.Serie, f.NumeroInicial,
                                     f.NumeroFinal) ||
            lido.modelo != 65 || lido.CNPJ != p.CNPJ || lido.cUF != UFtoCUF(p.UF) || lido.ano % 100 != f.Ano % 100 ||
            lido.serie != f.Serie || lido.nNFIni != f.NumeroInicial || lido.nNFFin != f.NumeroFinal ||
            AmbienteNumerico(lido.tpAmb) != p.Ambiente || lido.xJust != f.Justificativa)
            throw EPreparacaoNFCe(QStringLiteral("XML preparado diverge do pedido manual"));
        if (lido.signature.DigestValue.trimmed().isEmpty())
            throw EPreparacaoNFCe(QStringLiteral("Pedido manual sem assinatura"));
        ConferirAssinaturaESchema(nfe, xml);
    } catch (const EPreparacaoNFCe&) {
        throw;
    } catch (const std::exception& e) {
        throw EPreparacaoNFCe(MensagemExcecao(e));
    }
}

// Normalises the request again so that answers are matched against the same values that were
// written into the XML.
TContextoRetornoInutilizacao ContextoManual(const TInutilizacaoManual& m) {
    const TPedidoInutilizacaoManual p = m.Pedido.Normalizado();
    return {p.CNPJ,        p.UF,           m.XMLPreparado,          p.Ambiente,
            p.Faixa.Ano,   p.Faixa.Serie,  p.Faixa.NumeroInicial,   p.Faixa.NumeroFinal};
}

} // namespace

QString MontarXMLInutilizacaoManual(TKacNFe& nfe, const TPedidoInutilizacaoManual& pedido, const QDateTime& referencia) {
    const TPedidoInutilizacaoManual p = pedido.Normalizado();
    p.Validar(referencia);
    // The manual path requires the component to be set to the request's environment and state
    // already. It does not switch the state itself, unlike the check of a persisted single-number
    // request.
    if (AmbienteDoComponente(nfe) != p.Ambiente ||
        nfe.Configuracoes().WebServices().UF().trimmed().toUpper() != p.UF)
        throw EPreparacaoNFCe(QStringLiteral("Componente nao corresponde ao contexto da inutilizacao manual"));
    TinutNFe inut;
    inut.tpAmb = nfe.Configuracoes().WebServices().Ambiente;
    inut.cUF = UFtoCUF(p.UF);
    inut.ano = p.Faixa.Ano;
    inut.CNPJ = p.CNPJ;
    inut.modelo = 65;
    inut.serie = p.Faixa.Serie;
    inut.nNFIni = p.Faixa.NumeroInicial;
    inut.nNFFin = p.Faixa.NumeroFinal;
    inut.xJust = p.Faixa.Justificativa;
    inut.Versao = QStringLiteral("4.00");
    return inut.GerarXML();
}

QString PrepararXMLInutilizacaoManual(TKacNFe& nfe, const TPedidoInutilizacaoManual& pedido,
                                      const QDateTime& referencia) {
    return AssinarEValidarInutilizacao(nfe, MontarXMLInutilizacaoManual(nfe, pedido, referencia));
}

QString TValidadorInutilizacaoManualKac::Preparar(const TPedidoInutilizacaoManual& pedido) {
    return PrepararXMLInutilizacaoManual(FNFe, pedido, Kestro::Relogio::Agora());
}

// The XML built here is discarded; the call is made for its checks of the request and of the
// component's environment and state at the current time. The stored text is then compared with the
// normalised request.
void TValidadorInutilizacaoManualKac::Validar(const TPedidoInutilizacaoManual& pedido, const QString& xml) {
    const TPedidoInutilizacaoManual p = pedido.Normalizado();
    (void)MontarXMLInutilizacaoManual(FNFe, p, Kestro::Relogio::Agora());
    if (FNFe.Configuracoes().Geral().VersaoDF != ve400)
        throw EPreparacaoNFCe(QStringLiteral("Inutilizacao manual exige leiaute 4.00"));
    ConferirXMLManual(FNFe, p, xml);
}

void ValidarInutilizacaoManualPreparada(TKacNFe& nfe, const TInutilizacaoManual& m) {
    if (m.Estado != EstadoInutilizacaoManual::Preparado && m.Estado != EstadoInutilizacaoManual::Transmitindo &&
        m.Estado != EstadoInutilizacaoManual::Desconhecido)
        throw EPreparacaoNFCe(QStringLiteral("Pedido manual nao possui preparacao para transmitir"));
    // Two hashes guard the stored record: one over the UTF-8 bytes of the XML, the other over the
    // request. One changed character in either is refused here, before the XML is parsed.
    if (m.XMLPreparado.trimmed().isEmpty() || Sha256Hex(m.XMLPreparado.toUtf8()) != m.XMLHash ||
        m.Pedido.Assinatura() != m.Hash)
        throw EPreparacaoNFCe(QStringLiteral("Integridade da preparacao manual invalida"));
    TValidadorInutilizacaoManualKac(nfe).Validar(m.Pedido, m.XMLPreparado);
}

TRetornoInutilizacaoNFCe TransmitirInutilizacaoManual(TKacNFe& nfe, const TInutilizacaoManual& m) {
    // The record is proved in full on each send, so a caller that has already used Validar does
    // not bypass or replace this check.
    ValidarInutilizacaoManualPreparada(nfe, m);
    const TPedidoInutilizacaoManual p = m.Pedido.Normalizado();
    const TFaixaInutilizacaoNFCe& f = p.Faixa;
    TInutilizacaoPersistida servico(
        nfe, m.XMLPreparado,
        Identificador(QString::number(UFtoCUF(p.UF)), f.Ano, p.CNPJ, f.Serie, f.NumeroInicial, f.NumeroFinal), p.CNPJ,
        f.Serie, f.Ano, f.NumeroInicial, f.NumeroFinal, f.Justificativa);
    return EnviarPersistida(servico, ContextoManual(m));
}

// The caller states whether the answer belongs to the same attempt. Passing true for an answer
// obtained otherwise could attribute a rejection with missing fields to this request.
TRetornoInutilizacaoNFCe TGatewayInutilizacaoManualKac::Interpretar(const TInutilizacaoManual& pedido,
                                                                     const QString& xml, bool mesmaTentativa) {
    return InterpretarRetornoInutilizacao(ContextoManual(pedido), xml, mesmaTentativa);
}
void TGatewayInutilizacaoManualKac::Validar(const TInutilizacaoManual& pedido) {
    ValidarInutilizacaoManualPreparada(FNFe, pedido);
}
TRetornoInutilizacaoNFCe TGatewayInutilizacaoManualKac::Transmitir(const TInutilizacaoManual& pedido) {
    return TransmitirInutilizacaoManual(FNFe, pedido);
}

} // namespace Kestro::PDV::Fiscal
