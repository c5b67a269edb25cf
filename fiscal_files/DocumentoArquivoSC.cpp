/*
 * Builds the documents of the Santa Catarina file from the NFC-e XML held in two tables and merges
 * them into one list. LerDocumentosSC runs both queries in the caller's transaction and passes
 * each row to the reader for its table. Both readers end in DocumentoArquivoSCDeXML, so the same
 * checks apply to both copies, and UnirDocumentosSC then compares the copies key by key. The first
 * refusal throws, so the caller gets the complete list or none.
 */
#include "fiscal_files/DocumentoArquivoSC.h"

#include <QHash>
#include <QSet>

#include "foundation/startup/DadosTerminal.h"
#include "nfce/document/Decimal.h"
#include "nfce/document/FusoHorarioUF.h"
#include "nfce/document/model/NFe.h"
#include "nfce/corrections/DocumentoHistoricoKac.h"

namespace Kestro::PDV::Fiscal {

using BancoDados::TRegistro;

namespace {

// Being noreturn, it can end a branch of a function that returns a value, as the catch in
// LerDocumentoCupomSC does.
[[noreturn]] void Recusar(const QString& texto) { throw EArquivoSC2026(texto); }

// Inclusive upper bound for the XML total, held as a decimal so that the comparison involves no
// binary rounding.
const NFe::TDecimal MaiorValorXML = NFe::TDecimal::Parse(u"999999999999.99");

// Both dates become the start of their day in the state's time, so the range is half open: 1 March
// to 1 April covers the whole of March and nothing of April. The rows are copied out before the
// result closes.
QList<TRegistro> Linhas(BancoDados::TTransacao& tx, const QString& sql, QDate inicio, QDate fim) {
    BancoDados::TResultado r =
        tx.Consultar(sql, {{"I", NFe::InicioDoDiaNaUF(QLatin1String(UFArquivoSC), inicio)},
                           {"F", NFe::InicioDoDiaNaUF(QLatin1String(UFArquivoSC), fim)}});
    QList<TRegistro> linhas;
    while (r.Proximo())
        linhas.append(r.Registro());
    return linhas;
}

} // namespace

TDocumentoArquivoSC DocumentoArquivoSCDeXML(const QString& xml, const QString& chave) {
    NFe::TNFe nota;
    const TIdentificacaoDocumentoHistorico id = LerDocumentoHistorico(xml, nota);
    // The empty key is refused by itself; otherwise an XML without a key would match a row without
    // one.
    if (chave.isEmpty() || chave != id.Chave)
        Recusar(QStringLiteral("XML do arquivo de SC pertence a outro documento"));
    TDocumentoArquivoSC d;
    d.Chave = id.Chave;
    d.Emissao = nota.Ide.dEmi;
    d.Serie = QString::number(nota.Ide.serie);
    d.Numero = nota.Ide.nNF;
    d.Offline = nota.Ide.tpEmis == NFe::teOffLine;
    d.CPF = nota.Dest.CNPJCPF.trimmed();
    // An empty value passes as a sale with no identified buyer. The XML field may hold a CPF or a
    // CNPJ, so a 14-character CNPJ is refused here.
    if (!d.CPF.isEmpty() && d.CPF.size() != 11)
        Recusar(QStringLiteral("NFC-e do arquivo de SC contem adquirente sem CPF de onze digitos"));
    const NFe::TDecimal& total = nota.Total.ICMSTot.vNF;
    // Zero is accepted. A total must survive rounding to two places unchanged: 10.50 passes,
    // 10.005 does not. The conversion to Currency below therefore loses nothing.
    if (total.IsNegative() || MaiorValorXML < total || !(total.Arredondar(2) == total))
        Recusar(QStringLiteral("Total liquido invalido no XML da NFC-e"));
    d.ValorLiquido = total.ToCurrency();
    // Without a protocol Autorizacao stays invalid, and the other functions here read that as "not
    // authorised".
    if (!id.Protocolo.isEmpty()) {
        if (!nota.procNFe.dhRecbto.isValid()) Recusar(QStringLiteral("Protocolo da NFC-e sem data de autorizacao"));
        d.Autorizacao = nota.procNFe.dhRecbto;
    }
    return d;
}

TDocumentoArquivoSC LerDocumentoCupomSC(const TRegistro& linha) {
    // Thrown outside the try below, so a missing row stays an EDatabaseError and is not turned
    // into a refusal.
    if (linha.Vazio())
        throw Infraestrutura::EDatabaseError(QStringLiteral("Documento nao encontrado para o arquivo de SC"));
    const QString chave = linha.Texto("DFE_CHAVE").trimmed();
    try {
        return DocumentoArquivoSCDeXML(linha.Texto("DFE_XML"), chave);
    } catch (const std::exception& e) {
        // Puts the key in front of the message, since the reasons given by DocumentoArquivoSCDeXML
        // do not say which document failed.
        Recusar(QStringLiteral("NFC-e %1: %2").arg(chave, MensagemExcecao(e)));
    }
}

TDocumentoArquivoSC LerDocumentoPreservadoSC(const TRegistro& linha) {
    if (linha.Vazio())
        throw Infraestrutura::EDatabaseError(QStringLiteral("Documento preservado nao encontrado para SC"));
    const QString chave = linha.Texto("CHAVE").trimmed();
    const QString prefixo = QStringLiteral("Documento ") + chave;
    // Checked before the XML is chosen, so a row marked for rebuilding is refused whatever else it
    // holds.
    if (linha.Inteiro("RECONSTRUIR") != 0) Recusar(prefixo + QStringLiteral(" exige reconciliacao antes de exportar"));
    // An empty text counts the same as null: both send the row down the offline branch.
    const bool autorizado = !linha.Nulo("XML_AUTORIZADO") && !linha.Texto("XML_AUTORIZADO").isEmpty();
    const QString estado = linha.Texto("ESTADO").trimmed();
    QString xml;
    if (autorizado) {
        const int cstat = linha.Inteiro("CSTAT");
        // State and code must both fit: CANCELADO with 150 passes, DESCONHECIDO with 100 does not.
        // A cancelled document is still read from its authorised XML.
        if ((estado != u"AUTORIZADO" && estado != u"CANCELADO") || (cstat != 100 && cstat != 150))
            Recusar(prefixo + QStringLiteral(" tem autorizacao inconsistente"));
        xml = linha.Texto("XML_AUTORIZADO");
    } else {
        // Without an authorised XML, only an offline emission with a confirmed printing counts as
        // issued. Rows still being sent, which the query in LerDocumentosSC selects on purpose,
        // stop the export here instead of being left out silently.
        if (linha.Inteiro("TP_EMISSAO") != 9 || linha.Nulo("IMPRESSAO_OFFLINE_CONF_EM"))
            Recusar(prefixo + QStringLiteral(" exige consulta ou comprovacao de emissao"));
        xml = linha.Texto("XML_PREPARADO");
    }
    const TDocumentoArquivoSC d = DocumentoArquivoSCDeXML(xml, chave);
    // The stored time may differ from the XML's by up to one second in either direction: 1000 ms
    // passes, 1001 ms is refused.
    const qint64 diferenca = std::abs(linha.DataHora("EMISSAO").msecsTo(d.Emissao));
    // The validity of EMISSAO needs its own test, because msecsTo gives 0 for an invalid date and
    // the difference would look perfect. A row taken as authorised must also have yielded an
    // authorisation date from its XML.
    if (linha.Inteiro("NUMERO") != d.Numero || QString::number(linha.Inteiro("SERIE")) != d.Serie ||
        !linha.DataHora("EMISSAO").isValid() || diferenca > 1000 || (linha.Inteiro("TP_EMISSAO") == 9) != d.Offline ||
        (autorizado && !d.Autorizacao.isValid()))
        Recusar(prefixo + QStringLiteral(" diverge da identidade ou prova persistida"));
    return d;
}

QList<TDocumentoArquivoSC> UnirDocumentosSC(const QList<TDocumentoArquivoSC>& cupons,
                                            const QList<TDocumentoArquivoSC>& preservados) {
    QHash<QString, TDocumentoArquivoSC> mapa;
    // QHash has no order of its own, so the keys are kept as first seen: the coupons, then the
    // documents found only in the store.
    QStringList ordem;
    for (const QList<TDocumentoArquivoSC>* origem : {&cupons, &preservados}) {
        // Starts empty for each source. A key repeated inside one list is refused, while the same
        // key in both lists is the normal case.
        QSet<QString> chaves;
        for (const TDocumentoArquivoSC& d : *origem) {
            if (d.Chave.isEmpty() || chaves.contains(d.Chave))
                Recusar(QStringLiteral("Documento duplicado ou sem chave na mesma origem"));
            chaves.insert(d.Chave);
            const auto existente = mapa.find(d.Chave);
            if (existente == mapa.end()) {
                mapa.insert(d.Chave, d);
                ordem.append(d.Chave);
                continue;
            }
            const TDocumentoArquivoSC& h = *existente;
            // Two copies must agree on every value compared here. The authorisations are compared
            // only when both copies have one, since either copy may lack it.
            if (h.Numero != d.Numero || h.Serie != d.Serie || h.Emissao != d.Emissao ||
                h.ValorLiquido != d.ValorLiquido || h.Offline != d.Offline || h.CPF != d.CPF ||
                (h.Autorizacao.isValid() && d.Autorizacao.isValid() && h.Autorizacao != d.Autorizacao))
                Recusar(QStringLiteral("Projecao diverge do documento preservado ") + d.Chave);
            // Differing authorisations were refused above, so the replacement happens when the
            // held copy has none and the new one does. The key keeps its place in the order.
            if (d.Autorizacao.isValid() && (!h.Autorizacao.isValid() || h.Autorizacao < d.Autorizacao)) *existente = d;
        }
    }
    QList<TDocumentoArquivoSC> r;
    for (const QString& k : std::as_const(ordem))
        r.append(mapa.value(k));
    return r;
}

QList<TDocumentoArquivoSC> LerDocumentosSC(BancoDados::TTransacao& tx, QDate inicio, QDate fim) {
    // The two queries must see the same state of the database; otherwise a document changed
    // between them would look like a divergence in the merge.
    if (!tx.Ativa() || tx.Opcoes().Isolamento != BancoDados::TIsolamento::Instantaneo || !tx.Opcoes().SomenteLeitura)
        Recusar(QStringLiteral("Documentos de SC exigem snapshot somente leitura"));
    QList<TDocumentoArquivoSC> cupons, preservados;
    // The period is tested on the fiscal document's EMISSAO, not on a coupon date, so both queries
    // cut the days by the same column.
    for (const TRegistro& l :
         Linhas(tx,
                QStringLiteral("select c.DFE_CHAVE, c.DFE_XML from TB_CUPOM c join TB_PDV_FISCAL_DOCUMENTO d on "
                               "d.CHAVE = c.DFE_CHAVE where c.DFE_MODELO = 65 and d.EMISSAO >= :I and d.EMISSAO < :F "
                               "and (d.XML_AUTORIZADO is not null or d.IMPRESSAO_OFFLINE_CONF_EM is not null) order "
                               "by d.EMISSAO, d.SERIE, d.NUMERO"),
                inicio, fim))
        cupons.append(LerDocumentoCupomSC(l));
    for (const TRegistro& l : Linhas(
             tx,
             QStringLiteral("select CHAVE, ESTADO, RECONSTRUIR, XML_AUTORIZADO, CSTAT, TP_EMISSAO, "
                            "IMPRESSAO_OFFLINE_CONF_EM, XML_PREPARADO, NUMERO, SERIE, EMISSAO from "
                            "TB_PDV_FISCAL_DOCUMENTO where EMISSAO >= :I and EMISSAO < :F and (XML_AUTORIZADO is not "
                            "null or IMPRESSAO_OFFLINE_CONF_EM is not null or (TP_EMISSAO = 1 and ESTADO in "
                            "('TRANSMITINDO', 'DESCONHECIDO'))) order by EMISSAO, SERIE, NUMERO"),
             inicio, fim))
        preservados.append(LerDocumentoPreservadoSC(l));
    return UnirDocumentosSC(cupons, preservados);
}

} // namespace Kestro::PDV::Fiscal
