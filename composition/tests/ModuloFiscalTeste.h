#pragma once
// A central module of an NFC-e capable terminal 7 for the fiscal composition
// tests: its company, operator 5 and a counted supervisor, with builders of
// an authorised NFC-e sale and of a sale in payment.
#include <QString>
#include <QUuid>

#include "composition/tests/ModuloTeste.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "printing/ConfiguracaoImpressora.h"
#include "printing/PosPrinter.h"
#include "printing/danfe/ConfiguracaoDANFE.h"
#include "testsupport/fiscal/ComponenteEventosTeste.h"
#include "testsupport/fiscal/VendaComercialAutorizada.h"
#include "testsupport/fiscal/VendaNFCeTeste.h"
#include "testsupport/printing/PerifericoTeste.h"
#include "testsupport/sale/VendaTesteUtil.h"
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

} // namespace Kestro::PDV::Composicao::Teste
