/*
 * Takes one concluded sale by hand through the road the fiscal queue follows: reserve the pending
 * entry, create the document, store the signed XML, send it to the simulator and record the
 * authorisation. The reservation is handed to every store call that follows it, and each step
 * needs the one before. The returned struct gathers the identifiers and the stored XML.
 */
#include "testsupport/fiscal/VendaCancelavel.h"

#include <gtest/gtest.h>

#include "nfce/document/ChaveAcesso.h"
#include "testsupport/fiscal/CenarioSubstituicao.h"
#include "nfce/sefaz/ssl/DFeSSL.h"
#include "testsupport/sefaz_simulator/PedidosSefaz.h"

namespace Kestro::Teste {

using namespace Kestro::PDV::Fiscal;

TVendaCancelavel AutorizarVendaCancelavel(TBancoFiscalTeste& dados, TArmazenamentoFiscalFireDAC& fiscal,
                                          TSimuladorSefaz& sefaz) {
    TVendaCancelavel c;
    c.Venda = dados.VendaConcluida();
    TReservaFiscal r;
    EXPECT_TRUE(fiscal.TentarReservar(c.Venda.Pendencia, QStringLiteral("FILA-TESTE"), 300, r));
    TDocumentoFiscal d = fiscal.ObterOuCriarDocumento(r, NovoDocumentoTeste(1, 1));
    TNFCeSimulada nota;
    // The signed note repeats what the store gave the document, since the access key is built from
    // these fields.
    nota.Numero = d.Numero;
    nota.Serie = d.Serie;
    nota.CodigoNumerico = d.CNF;
    nota.Emissao = d.Emissao;
    const TDocumentoAssinado assinado = NFCeAssinada(nota);
    // Rebuilding the key from the stored document shows that note and store agree; 35 is São
    // Paulo's code and 65 the NFC-e model.
    EXPECT_EQ(assinado.Chave, NFe::GerarChaveAcesso(35, d.CNPJ, d.Serie, d.Emissao, d.Numero, 1, d.CNF, 65));
    fiscal.GravarXMLPreparado(r, d.ID, assinado.Chave, QString::fromUtf8(assinado.Xml));
    const QByteArray resposta =
        SSLPedidos().Enviar(EnvelopeSoap(QStringLiteral("NFeAutorizacao4"), EnviNFe({assinado.Xml})),
                            sefaz.Url(QStringLiteral("NFeAutorizacao4")), QStringLiteral("acao"));
    c.Protocolo = QString::fromUtf8(ValorXml(resposta, "nProt"));
    // An EXPECT records the failure and lets the function go on.
    EXPECT_EQ(c.Protocolo.size(), 15) << resposta.toStdString();
    TRetornoFiscal autorizado;
    autorizado.Tipo = rfAutorizado;
    autorizado.CStat = 100;
    autorizado.Chave = assinado.Chave;
    autorizado.Protocolo = c.Protocolo;
    autorizado.RecebidoEm = QDateTime::currentDateTime();
    autorizado.XML = QStringLiteral("<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">") +
                     QString::fromUtf8(assinado.Xml) + QStringLiteral("</nfeProc>");
    // The attempt is opened before its outcome is recorded under the same identifier.
    const QString tentativa = NovoIdentificadorFiscal();
    EXPECT_TRUE(fiscal.IniciarTentativa(r, d.ID, tentativa, AcaoEnviar));
    fiscal.ConcluirTentativa(r, tentativa, autorizado);
    fiscal.ConcluirPendencia(r);
    // The DANFE print started and never confirmed.
    ImprimirDANFETeste(dados, c.Venda.Venda, false);
    c.Documento = d.ID;
    c.Chave = assinado.Chave;
    // Read back from the table, so the caller gets what the store wrote.
    c.XMLAutorizado = dados.Valor(QStringLiteral("select XML_AUTORIZADO from TB_PDV_FISCAL_DOCUMENTO where ID = :D"),
                                  {{"D", d.ID}})
                          .ComoTexto();
    return c;
}

} // namespace Kestro::Teste
