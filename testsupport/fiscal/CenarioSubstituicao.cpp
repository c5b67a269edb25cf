/*
 * Builds the contingency scenario by driving one queue row through the fiscal store's own calls,
 * so documents and attempts get written as the store writes them. Preparar creates a document and
 * stores its key and XML, Resposta shapes an answer for it, and Tentar records that answer as an
 * attempt. MontarCenarioSubstituicao chains these for the original and then the substitute under a
 * single reservation, which it releases at the end. The checks are EXPECTs, so a failed step marks
 * the test as failed but the later steps still run.
 */
#include "testsupport/fiscal/CenarioSubstituicao.h"

#include <gtest/gtest.h>

#include <QUuid>

#include "nfce/document/ChaveAcesso.h"
#include "nfce/printing/ImpressaoNFCeFireDAC.h"

namespace Kestro::Teste {

using namespace Kestro::PDV::Fiscal;

QString XMLNFCeDeTeste(const QString& chave, int numero) {
    return QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe%1\" versao=\"4.00\"><ide>"
                          "<nNF>%2</nNF></ide></infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">A"
                          "</Signature></NFe>")
        .arg(chave)
        .arg(numero);
}

namespace {

// The result is read again from the store because `d` was loaded before the key and XML were
// written. Resposta copies Chave and XMLPreparado from the document it gets, so it needs this
// reloaded copy.
TDocumentoFiscal Preparar(TArmazenamentoFiscalFireDAC& fiscal, const TReservaFiscal& r, const TNovoDocumentoFiscal& n,
                          int codigoUF) {
    const TDocumentoFiscal d = fiscal.ObterOuCriarDocumento(r, n);
    // The key is computed from the fields of the stored document, not from the request, so it
    // carries the number and series the store holds. 65 is the NFC-e model.
    const QString chave = NFe::GerarChaveAcesso(codigoUF, d.CNPJ, d.Serie, d.Emissao, d.Numero, d.TipoEmissao, d.CNF, 65);
    fiscal.GravarXMLPreparado(r, d.ID, chave, XMLNFCeDeTeste(chave, d.Numero));
    return fiscal.CarregarDocumento(d.ID);
}

TRetornoFiscal Resposta(const TDocumentoFiscal& d, TTipoRetornoFiscal tipo, int cstat, const QString& protocolo) {
    TRetornoFiscal r;
    r.Tipo = tipo;
    r.CStat = cstat;
    r.Chave = d.Chave;
    r.Mensagem = QStringLiteral("Resposta %1").arg(cstat);
    // An unknown outcome returns early: the communication failure replaces the generic message,
    // and XML, protocol and query identity stay empty, since no answer arrived.
    if (tipo == rfDesconhecido) {
        r.FalhaComunicacao = true;
        r.CodigoInterno = 12002;
        r.Mensagem = QStringLiteral("EKacDFeExceptionTimeOut: Connection Time Out");
        return r;
    }
    r.XML = QStringLiteral("<retConsSitNFe><cStat>%1</cStat></retConsSitNFe>").arg(cstat);
    // The identity ties the not-found answer to this document. The state is the first two digits
    // of the key, so a key built for codigoUF 35 gives "35". The "217" is fixed here and matches
    // the cstat the caller passes for this type.
    if (tipo == rfNaoLocalizado)
        r.IdentidadeConsulta = {d.Chave, QString::number(d.Ambiente), d.Chave.left(2), QStringLiteral("217")};
    if (tipo == rfAutorizado) {
        r.Protocolo = protocolo;
        r.RecebidoEm = QDateTime::currentDateTime();
        // Replaces the generic query XML set above with the prepared XML wrapped as an authorised
        // document, so `d` must have been loaded after its preparation.
        r.XML = QStringLiteral("<nfeProc>") + d.XMLPreparado + QStringLiteral("<protNFe/></nfeProc>");
    }
    return r;
}

// Opens the attempt before concluding it, both under the same fresh identifier, which is returned
// so that the caller can point at this attempt later.
QString Tentar(TArmazenamentoFiscalFireDAC& fiscal, const TReservaFiscal& r, const TDocumentoFiscal& d,
               const QString& acao, const TRetornoFiscal& retorno) {
    const QString t = NovoIdentificadorFiscal();
    EXPECT_TRUE(fiscal.IniciarTentativa(r, d.ID, t, acao));
    fiscal.ConcluirTentativa(r, t, retorno);
    return t;
}

} // namespace

void ImprimirDANFETeste(TBancoFiscalTeste& dados, const QString& venda, bool confirmar) {
    TImpressaoNFCeFireDAC impressao(dados.NovaConexao());
    const TDocumentoImpressaoNFCe doc = impressao.Documento(venda, TerminalFiscalTeste);
    TReservaImpressaoNFCe reserva;
    EXPECT_EQ(impressao.Iniciar(doc, TPedidoImpressaoNFCe::Criar(venda, TerminalFiscalTeste, false, QUuid::createUuid()),
                                reserva)
                  .Situacao,
              ipIniciada);
    // Without the confirmation the print reservation stays started, which lets a test look at a
    // print whose end is unknown.
    if (confirmar)
        impressao.Confirmar(reserva);
}

TCenarioSubstituicao MontarCenarioSubstituicao(TBancoFiscalTeste& dados, TArmazenamentoFiscalFireDAC& fiscal,
                                               int codigoUF, TDesfechoOriginal desfecho) {
    TCenarioSubstituicao c;
    c.Venda = dados.VendaConcluida();
    TReservaFiscal r;
    EXPECT_TRUE(fiscal.TentarReservar(c.Venda.Pendencia, QStringLiteral("FILA-TESTE"), 300, r));
    const TDocumentoFiscal o = Preparar(fiscal, r, NovoDocumentoTeste(1, 1), codigoUF);
    Tentar(fiscal, r, o, AcaoEnviar, Resposta(o, rfDesconhecido, 0, {}));
    // The substitute has emission type 9, offline contingency, where the original has 1.
    // IDOriginal is what links the two, so the original must exist first.
    TNovoDocumentoFiscal ns = NovoDocumentoTeste(1, 9);
    ns.IDOriginal = o.ID;
    TDocumentoFiscal s = Preparar(fiscal, r, ns, codigoUF);
    // The offline DANFE printed and confirmed through the print reservations.
    ImprimirDANFETeste(dados, c.Venda.Venda, true);
    // Reloaded so that the answer below is built from the document as it stands after the print
    // was confirmed.
    s = fiscal.CarregarDocumento(s.ID);
    Tentar(fiscal, r, s, AcaoEnviar, Resposta(s, rfAutorizado, 100, QStringLiteral("142260000000002")));
    // Aberto matches neither this test nor the next, so no query is recorded and Consulta stays
    // empty. The original `o` was loaded before its send, which is enough here because Resposta
    // uses its key, environment and prepared XML.
    if (desfecho == TDesfechoOriginal::NaoRecebida)
        c.Consulta = Tentar(fiscal, r, o, AcaoConsultar, Resposta(o, rfNaoLocalizado, 217, {}));
    if (desfecho == TDesfechoOriginal::Autorizada)
        c.Consulta = Tentar(fiscal, r, o, AcaoConsultar, Resposta(o, rfAutorizado, 100, QStringLiteral("142260000000001")));
    // The lease is given up before the row is made due, so the test that receives the scenario can
    // reserve the row itself.
    fiscal.Liberar(r, QStringLiteral("cenario"), 0, false, false);
    dados.TornarDevida(c.Venda.Pendencia);
    c.Original = o.ID;
    c.Substituta = s.ID;
    c.ChaveOriginal = o.Chave;
    c.ChaveSubstituta = s.Chave;
    return c;
}

} // namespace Kestro::Teste
