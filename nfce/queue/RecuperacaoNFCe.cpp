/*
 * Turns status and transport codes into operator advice, waiting times and the next step for an
 * NFC-e document. DecidirEncaminhamentoFiscal settles authorised, rejected, misconfigured and
 * offline cases itself and hands the rest, except unsent documents, to DecidirContingenciaNFCe.
 * That routing and ClassificarConsultaRegularizacao both depend on ConfirmarConsulta217 for proof
 * that the authority holds nothing under the key. The decision functions return at the first
 * matching test, so moving a test changes results.
 */
#include "nfce/queue/RecuperacaoNFCe.h"

#include <algorithm>
#include <initializer_list>

namespace Kestro::PDV::Fiscal {

namespace {

bool Em(int valor, std::initializer_list<int> lista) {
    return std::find(lista.begin(), lista.end(), valor) != lista.end();
}
// Both ends belong to the range: Entre(cstat, 531, 538) accepts 531 and 538.
bool Entre(int valor, int de, int ate) { return valor >= de && valor <= ate; }

} // namespace

int EsperaMinimaReconsulta(int consultasRecentes, int intervaloSegundos) {
    int piso = 0;
    if (consultasRecentes >= 5)
        piso = 900;
    else if (consultasRecentes == 4)
        piso = 480;
    else if (consultasRecentes == 3)
        piso = 240;
    else if (consultasRecentes == 2)
        piso = 120;
    else if (consultasRecentes == 1)
        piso = 60;
    // The floor can only lengthen the wait: three recent queries with an interval of 30 give 240,
    // while an interval of 600 stays 600.
    return std::max(intervaloSegundos, piso);
}

bool RejeicaoDeTotais(int cstat) { return Entre(cstat, 531, 538) || cstat == 564 || Entre(cstat, 601, 604); }

QString OrientacaoRejeicaoNFCe(int cstat) {
    QString orientacao;
    if (cstat == 203)
        orientacao = QStringLiteral("Confira o credenciamento do emitente para NFC-e neste ambiente.");
    else if (cstat == 225)
        orientacao = QStringLiteral("O XML nao atende ao schema. Confira o detalhe da validacao e corrija a origem do "
                                    "dado ou acione o suporte.");
    else if (Em(cstat, {280, 281}) || Entre(cstat, 283, 286) || Entre(cstat, 290, 296))
        orientacao = QStringLiteral("Confira a validade, a cadeia e a configuracao do certificado digital antes de "
                                    "tentar novamente.");
    else if (Em(cstat, {297, 298}))
        orientacao = QStringLiteral("Confira a assinatura digital e a integridade do XML. Se a recuperacao nao "
                                    "resolver, acione o suporte; nao repita o envio sem corrigir a causa.");
    else if (cstat == 392)
        orientacao = QStringLiteral("Confira os dados da transacao de cartao, incluindo CNPJ da credenciadora e "
                                    "autorizacao. Nao refaca a cobranca para corrigir os dados fiscais.");
    else if (RejeicaoDeTotais(cstat))
        orientacao = QStringLiteral("Confira os totais, descontos, acrescimos e pagamentos. Utilize a revisao de "
                                    "totais na manutencao da NFC-e.");
    else if (cstat == 656)
        orientacao = QStringLiteral("Consumo indevido: interrompa os reenvios e as consultas repetidas. Aguarde a "
                                    "liberacao do servico e corrija a causa antes de retomar.");
    else if (cstat == 704)
        orientacao = QStringLiteral("Emissao fora do prazo permitido. Confira o horario do terminal e o procedimento "
                                    "de regularizacao; nao altere a data da nota apenas para reenviar.");
    else if (cstat == 778)
        orientacao = QStringLiteral("Confira o NCM no cadastro do produto indicado no item e valide a classificacao "
                                    "da venda com o supervisor em Resolver pendencia.");
    else if (cstat == 806)
        orientacao = QStringLiteral("Confira o CEST no cadastro do produto indicado no item e valide a classificacao "
                                    "da venda com o supervisor em Resolver pendencia.");
    else
        orientacao = QStringLiteral("Consulte o codigo e o motivo da rejeicao na manutencao da NFC-e e corrija a "
                                    "causa antes de reenviar.");
    // Added after every branch, the generic one included, so no advice leaves here without the
    // notice against charging twice.
    return orientacao + QStringLiteral(" Venda e pagamento preservados; nao cobre novamente.");
}

bool FalhaConfiguracaoComunicacao(int codigoHTTP, int codigoInterno) {
    return Em(codigoHTTP, {400, 401, 403, 404, 407}) || Em(codigoInterno, {12005, 12037, 12038, 12044, 12045, 12175});
}

bool FalhaComunicacaoTransitoria(int codigoHTTP, int codigoInterno, bool tempoEsgotado) {
    // Tested first so that a configuration fault wins over a time-out: HTTP 403 with tempoEsgotado
    // set returns false.
    if (FalhaConfiguracaoComunicacao(codigoHTTP, codigoInterno))
        return false;
    return tempoEsgotado || Em(codigoHTTP, {408, 500, 502, 503, 504}) ||
           Em(codigoInterno, {10050, 10051, 10054, 10060, 10061, 11001, 12002, 12007, 12029, 12030});
}

QString RemoverAssinaturaXML(const QString& xml) {
    // The space or closing bracket after the name keeps SignatureValue and similar tags from
    // matching. The form with attributes is looked for through the whole text before the bare form
    // is tried.
    qsizetype inicio = xml.indexOf(u"<Signature ");
    if (inicio < 0)
        inicio = xml.indexOf(u"<Signature>");
    if (inicio < 0)
        return {};
    const QLatin1String fechamento("</Signature>");
    const qsizetype fim = xml.indexOf(fechamento, inicio);
    if (fim < 0)
        return {};
    // With the block starting at 10 and its closing tag at 50, characters 0 to 9 and everything
    // from 62 on are kept, since the tag has 12 characters.
    return xml.left(inicio) + xml.mid(fim + fechamento.size());
}

bool MesmoXMLSemAssinatura(const QString& a, const QString& b) {
    const QString semA = RemoverAssinaturaXML(a);
    if (semA.isEmpty() || a == b)
        return false;
    // A text B without a complete block yields an empty string here, which cannot equal semA,
    // already known not to be empty.
    return semA == RemoverAssinaturaXML(b);
}

bool ConfirmarConsulta217(const TDocumentoFiscal& d, const TRetornoFiscal& r) {
    // The transport must be clean, the answer must be a 217 with its XML and no protocol, and the
    // identity inside the answer must repeat the document's own data. UF is compared with the
    // first two digits of the key, so a key starting with 42 needs the text 42, not the letters of
    // the state. HTTP 0 is accepted beside 200.
    return d.Chave.size() == 44 && d.Chave == r.Chave && !r.FalhaComunicacao && r.CodigoInterno == 0 &&
           (r.CodigoHTTP == 0 || r.CodigoHTTP == 200) && r.Tipo == rfNaoLocalizado && r.CStat == 217 &&
           r.Protocolo.isEmpty() && !r.XML.isEmpty() && (d.Ambiente == 1 || d.Ambiente == 2) &&
           r.IdentidadeConsulta.Chave == d.Chave && r.IdentidadeConsulta.Ambiente == QString::number(d.Ambiente) &&
           r.IdentidadeConsulta.UF == d.Chave.left(2) && r.IdentidadeConsulta.Status == u"217";
}

int ClassificarConsultaRegularizacao(const TDocumentoFiscal& d, const TRetornoFiscal& r, bool certificadoVencido) {
    if (d.ID.isEmpty() || d.Chave.size() != 44 || r.Chave != d.Chave || r.FalhaComunicacao || r.CodigoInterno != 0 ||
        (r.CodigoHTTP != 0 && r.CodigoHTTP != 200))
        return 0;
    // Authorisation is tested before the document's own state, so it wins even for a document
    // recorded as rejected.
    if (r.Tipo == rfAutorizado && Em(r.CStat, {100, 120, 150}) && !r.Protocolo.isEmpty() && !r.XML.isEmpty())
        return 1;
    // No trace of an authorisation on our side, and a normal document whose prepared XML is still
    // usable. Results 2 and 3 both need this on top of the authority's 217.
    const bool semAutorizacao = !d.Reconstruir && !d.XMLPreparado.isEmpty() && d.Protocolo.isEmpty() &&
                                d.XMLAutorizado.isEmpty() && d.TipoEmissao == TipoEmissaoNormal;
    if (certificadoVencido && d.Estado == EstadoDocumentoFiscal::Desconhecido && semAutorizacao &&
        d.IDOriginal.isEmpty() && !d.ImpressaoOfflineEm.isValid() && !d.ImpressaoOfflineConfirmadaEm.isValid() &&
        ConfirmarConsulta217(d, r))
        return 3;
    // A signature rejection (297) or a refusal for improper use (656): the
    // authority refused the document whole and confirms it has no such key,
    // so the same signed XML may go out again without a duplicate.
    if (d.Estado == EstadoDocumentoFiscal::Rejeitado && (d.CStat == 297 || d.CStat == 656) && semAutorizacao &&
        ConfirmarConsulta217(d, r))
        return 2;
    return 0;
}

bool EnvioNaoRecebido(const TContextoRecuperacaoNFCe& c) {
    const TDocumentoFiscal& d = c.Documento;
    return c.Acao == AcaoConsultar && d.TipoEmissao == TipoEmissaoNormal &&
           (d.Estado == EstadoDocumentoFiscal::Transmitindo || d.Estado == EstadoDocumentoFiscal::Desconhecido) &&
           !d.EnvioComCertificadoVencido && !d.ImpressaoOfflineEm.isValid() && ConfirmarConsulta217(d, c.Retorno);
}

TEncaminhamentoFiscal DecidirContingenciaNFCe(const TContextoRecuperacaoNFCe& c) {
    if (c.Acao != AcaoEnviar && c.Acao != AcaoConsultar)
        return efIntervencao;
    const TRetornoFiscal& r = c.Retorno;
    // Stands before every contingency branch: while a duplicity is known or cannot be ruled out,
    // or the state has no known rules, no substitute may be prepared and the document is only
    // queried.
    if (c.DuplicidadeConhecida || Em(r.CStat, {204, 539}) || Entre(r.CStat, 103, 105) || !c.HistoricoVerificado ||
        !UFComRegraRecuperacaoNFCe(c.UF))
        return efConsultar;
    if (r.Tipo == rfDesconhecido && Em(r.CStat, {108, 109}))
        return efPrepararContingencia;
    // Only a failed query leads to contingency. A send that fails in transit falls through to
    // efConsultar, and if the query that follows fails as well, this branch applies.
    if (c.Acao == AcaoConsultar && r.Tipo == rfDesconhecido && r.FalhaComunicacao)
        return efPrepararContingencia;
    // A send whose outcome was unknown and that the authority proves it never
    // received: every later query would answer the same, and the normal XML
    // cannot go out again (late, it would be refused), so the sale goes on
    // through an offline substitute.
    if (EnvioNaoRecebido(c))
        return efPrepararContingencia;
    return efConsultar;
}

TEncaminhamentoFiscal DecidirEncaminhamentoFiscal(const TContextoRecuperacaoNFCe& c) {
    const TDocumentoFiscal& d = c.Documento;
    const TRetornoFiscal& r = c.Retorno;
    if (d.Estado == EstadoDocumentoFiscal::Autorizado || r.Tipo == rfAutorizado)
        return efImprimir;
    // A document already recorded as rejected with 656 goes on to the tests below, but a fresh
    // answer of type rfRejeitado needs intervention whatever its code.
    if (r.Tipo == rfRejeitado || (d.Estado == EstadoDocumentoFiscal::Rejeitado && d.CStat != 656))
        return efIntervencao;
    if (FalhaConfiguracaoComunicacao(r.CodigoHTTP, r.CodigoInterno))
        return efIntervencao;
    // An offline document, or one already printed offline, is only queried, so it never reaches
    // the branches that prepare a contingency.
    if (d.TipoEmissao == TipoEmissaoOffline || d.ImpressaoOfflineEm.isValid())
        return efConsultar;
    if (r.Tipo != rfNaoEnviado)
        return DecidirContingenciaNFCe(c);
    // Not sent is believed only without any trace of a call. An rfNaoEnviado carrying HTTP 500,
    // for example, contradicts itself and goes to intervention instead of returning the items.
    if (r.FalhaComunicacao || r.CodigoHTTP != 0 || r.CodigoInterno != 0 || r.CStat != 0)
        return efIntervencao;
    return r.XML.isEmpty() && r.Protocolo.isEmpty() ? efRetornarItens : efIntervencao;
}

} // namespace Kestro::PDV::Fiscal
