#pragma once
// A central module of an NFC-e capable terminal 7 for the fiscal composition
// tests: its company, operator 5 and a counted supervisor, with builders of
// an authorised NFC-e sale and of a sale in payment.
#include <QString>
#include <QUuid>

#include "composition/tests/ModuloTeste.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "printing/ConfiguracaoImpressora.h"
#include "printing/PosPrinter.h"
#include "printing/danfe/ConfiguracaoDANFE.h"
#include "testsupport/certificates/CertificadosTeste.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/ComponenteEventosTeste.h"
#include "testsupport/fiscal/VendaComercialAutorizada.h"
#include "testsupport/fiscal/VendaNFCeTeste.h"
#include "testsupport/printing/PerifericoTeste.h"
#include "testsupport/sale/VendaTesteUtil.h"
#include "testsupport/sefaz_simulator/PedidosSefaz.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

namespace Kestro::PDV::Composicao::Teste {

inline const QString CNPJModuloFiscal = QStringLiteral("11222333000181");

// A module of an NFC-e terminal with its company, operator 5 and a counted supervisor.
struct TModuloFiscal : TModuloTeste {
    int SupervisorPerguntado = 0;
    bool SupervisorAutoriza = false;
    int Operador = 5;

    TModuloFiscal() {
        Empresa(CNPJModuloFiscal);
        // The shop's test certificate signed what this terminal emitted.
        BancoDados::TConexao c = Conexao.Banco.Conectar();
        Kestro::Teste::RegistrarCertificadoTerminal(c, Kestro::Teste::CertificadosTeste().EmpresaPfx);
        TipoAplicativo(QStringLiteral("NAO_FISCAL"));
        PDV->InicializarPDV();
        TSessaoComercialPDV sessao = PDV->SessaoComercial();
        sessao.CodigoOperador = [this] { return Operador; };
        sessao.ValidarSupervisor = [this] {
            ++SupervisorPerguntado;
            return SupervisorAutoriza;
        };
        PDV->ConfigurarSessaoComercial(sessao);
    }

    // The interactive component at the simulator (its events and queries).
    QString UrlSimulador(Kestro::Teste::TSimuladorSefaz& sefaz) {
        QString url = sefaz.Url(QStringLiteral("X"));
        url.chop(QStringLiteral("X.asmx").size());
        Kestro::Teste::ConfigurarComponenteRegularizacao(PDV->KacNFe(), url, 2000);
        return url;
    }
    // The DANFE in printer tags on the peer's direct port.
    void ImprimirDANFEEm(Impressao::Teste::TImpressoraTcpTeste& periferico) {
        PDV->PosPrinter()->SetModelo(Impressao::ppEscPosEpson);
        PDV->PosPrinter()->SetPorta(periferico.Porta());
        Impressao::TConfiguracaoDANFE danfe;
        danfe.Impressora = QString::fromUtf8(Impressao::ImpressoraEscPosDireta);
        PDV->ConfigurarDANFE(danfe);
    }
    // A fiscal sale of 8 x 5.00 paid in cash (payment "D" + the end of its ID), concluded by the
    // module's sale service, its NFC-e authorised by the simulator through
    // the emission step; the numbering starts after `ultimoNumero`.
    QString VendaNFCeAutorizada(const QString& url, const char* dinheiro, int ultimoNumero,
                                Fiscal::TSituacaoProcessamentoNFCe esperada = Fiscal::pnAutorizada) {
        Sql(QStringLiteral("update or insert into TB_ECF_MOVIMENTO (ID_MOVIMENTO, DIA_ABERTO, DATA_ATUAL) values "
                           "(7, 'S', current_date) matching (ID_MOVIMENTO)"));
        Sql(QStringLiteral("update or insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO) values (1, "
                           "'DINHEIRO', 1) matching (ID_FINALIZADORA)"));
        Sql(QStringLiteral(
            "update or insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, CST, NCM, ALIQUOTA_VALOR, PIS_CST, "
            "COFINS_CST, QT_ESTOQUE) values (10, 'REFRIGERANTE', '000', '22021000', 18, '01', '01', 100) "
            "matching (ID_PRODUTO)"));
        Vendas::TServicoVendas& v = PDV->VendasComerciais();
        const QString id = v.Abrir(Vendas::TPedidoAberturaVenda::Iniciar(QUuid::createUuid(), 7, Operador, 3)).ID;
        v.AdicionarItem(id, QStringLiteral("ITEM-") + id,
                        Kestro::Teste::ItemVendaNFCe(QStringLiteral("1"), "8", "5.00"));
        v.IniciarPagamentos(id, QStringLiteral("PAGAR-") + id);
        const QString pagamento = QStringLiteral("D") + id.right(35);
        v.CriarPagamento(id, QStringLiteral("CRIAR-") + id,
                         Vendas::Teste::Pagamento(pagamento, Vendas::TMeioPagamentoVenda::mpDinheiro, dinheiro));
        v.IniciarProcessamentoPagamento(id, QStringLiteral("INICIAR-") + id, pagamento);
        v.AtualizarPagamento(id, QStringLiteral("APROVAR-") + id, pagamento, Vendas::TEstadoPagamento::epAprovado,
                             QString(), QString());
        (void)v.Concluir(id, QStringLiteral("FIM-") + id, false);
        (void)Kestro::Teste::EmitirVendaConcluida(Conexao.Banco.Parametros(), id, url, ultimoNumero, esperada);
        return id;
    }

    // A document held by the component, as an emission in progress leaves it.
    void DocumentoEmEnvio() { PDV->KacNFe().NotasFiscais().Add(); }
    int DocumentosNoComponente() { return PDV->KacNFe().NotasFiscais().Count(); }

    // A sale in payment of one item with the payments given (SiTef ones approved).
    Vendas::TDadosVenda VendaEmPagamento(const QList<Vendas::TPagamentoVenda>& pagamentos) {
        Sql(QStringLiteral("update or insert into TB_ECF_MOVIMENTO (ID_MOVIMENTO, DIA_ABERTO, DATA_ATUAL) values "
                           "(7, 'S', current_date) matching (ID_MOVIMENTO)"));
        Sql(QStringLiteral(
            "update or insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, CST, NCM, ALIQUOTA_VALOR, PIS_CST, "
            "COFINS_CST) values (10, 'REFRIGERANTE', '000', '22021000', 18, '01', '01') matching "
            "(ID_PRODUTO)"));
        Vendas::TServicoVendas& v = PDV->VendasComerciais();
        const Vendas::TDadosVenda aberta =
            v.Abrir(Vendas::TPedidoAberturaVenda::Iniciar(QUuid::createUuid(), 7, Operador, 1));
        const QString id = aberta.ID;
        Vendas::TItemVenda item = Vendas::Teste::Item(QStringLiteral("I1"), "1", "30.00");
        v.AdicionarItem(id, QStringLiteral("ITEM-") + id, item);
        v.IniciarPagamentos(id, QStringLiteral("PAGAR-") + id);
        for (const Vendas::TPagamentoVenda& p : pagamentos) {
            v.CriarPagamento(id, QStringLiteral("CRIAR-") + p.ID, p);
            if (p.Meio == Vendas::TMeioPagamentoVenda::mpSiTef) {
                v.IniciarProcessamentoPagamento(id, QStringLiteral("INICIAR-") + p.ID, p.ID);
                v.AtualizarPagamento(id, QStringLiteral("APROVAR-") + p.ID, p.ID, Vendas::TEstadoPagamento::epAprovado,
                                     QStringLiteral("NSU-") + p.ID, QString());
            }
        }
        return v.Recuperar(id);
    }
};

// A concluded sale of product 10 (NCM 22021000 in the register) whose NFC-e
// carried 21069090 and was rejected 778 for its first item; the store's
// numbering seeded through `dados`.
struct TVendaRejeitada778 {
    QString Venda, Documento, Chave, XMLOriginal;
};
inline TVendaRejeitada778 VendaRejeitada778(TModuloFiscal& t, Kestro::Teste::TBancoFiscalTeste& dados) {
    dados.SemearNumeracao(0);
    t.Sql(QStringLiteral("insert into TB_ECF_MOVIMENTO (ID_MOVIMENTO, DIA_ABERTO, DATA_ATUAL) values (7, 'S', "
                         "current_date)"));
    t.Sql(
        QStringLiteral("insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, CST, NCM, ALIQUOTA_VALOR, PIS_CST, COFINS_CST) "
                       "values (10, 'REFRIGERANTE', '000', '22021000', 18, '01', '01')"));
    TVendaRejeitada778 v;
    v.Venda = QStringLiteral("VENDA-778");
    Kestro::Teste::ConcluirVendaNFCe(t.PDV->VendasComerciais(), v.Venda, 7, t.Operador);
    const QString pendencia =
        dados.Valor(QStringLiteral("select ID from TB_PDV_FISCAL_PENDENCIA where ID_VENDA = :V"), {{"V", v.Venda}})
            .ComoTexto();
    Fiscal::TArmazenamentoFiscalFireDAC fiscal(dados.NovaConexao());
    Fiscal::TReservaFiscal reserva;
    if (!fiscal.TentarReservar(pendencia, QStringLiteral("FILA-TESTE"), 300, reserva)) return v;
    const Fiscal::TDocumentoFiscal novo = fiscal.ObterOuCriarDocumento(
        reserva, Kestro::Teste::NovoDocumentoTeste(
                     dados.Valor(QStringLiteral("select REVISAO from TB_PDV_VENDA where ID = :V"), {{"V", v.Venda}})
                         .ComoInteiro()));
    Kestro::Teste::TNFCeSimulada nota;
    nota.Numero = novo.Numero;
    nota.Serie = novo.Serie;
    nota.CodigoNumerico = novo.CNF;
    nota.Emissao = novo.Emissao;
    nota.Produto = QStringLiteral("10");
    // A valid SP registration: the re-signed XML passes the local rules.
    nota.AjustarXml = [](QByteArray& xml) { xml.replace("<IE>111111111111</IE>", "<IE>110042490114</IE>"); };
    const Kestro::Teste::TDocumentoAssinado assinado = Kestro::Teste::NFCeAssinada(nota);
    v.Documento = novo.ID;
    v.Chave = assinado.Chave;
    v.XMLOriginal = QString::fromUtf8(assinado.Xml);
    fiscal.GravarXMLPreparado(reserva, novo.ID, assinado.Chave, v.XMLOriginal);
    const QString envio = Fiscal::NovoIdentificadorFiscal();
    if (!fiscal.IniciarTentativa(reserva, novo.ID, envio, Fiscal::AcaoEnviar)) return v;
    Fiscal::TRetornoFiscal rejeicao;
    rejeicao.Tipo = Fiscal::rfRejeitado;
    rejeicao.CStat = 778;
    rejeicao.Chave = assinado.Chave;
    rejeicao.Mensagem = QStringLiteral("778 - Rejeicao: Informado NCM inexistente [nItem:1]");
    fiscal.ConcluirTentativa(reserva, envio, rejeicao);
    fiscal.Liberar(reserva, rejeicao.Mensagem, 0, true, false);
    return v;
}

} // namespace Kestro::PDV::Composicao::Teste
