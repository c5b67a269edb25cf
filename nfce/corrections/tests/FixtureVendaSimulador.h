#pragma once
// A concluded sale of the test shop emitted through the real emission step,
// the NF-e component and the SEFAZ simulator, for the corrections that
// start from what the authority answered.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QUuid>

#include "nfce/emission/gateway/GatewayKacNFe.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/queue/emission/EmissaoVendaFireDAC.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "sale/PedidosVenda.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/ComponenteNFCeTeste.h"
#include "testsupport/fiscal/VendaNFCeTeste.h"
#include "testsupport/sale/store/BancoVendaTeste.h"
#include "testsupport/fiscal/FixtureVendaSefaz.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

namespace Kestro::PDV::Fiscal::Teste {

class FixtureVendaSimulador : public Kestro::Teste::FixtureVendaSefaz {
protected:
    void SetUp() override {
        FixtureVendaSefaz::SetUp();
        if (!ComponenteDoTerminal(FComponente))
            Kestro::Teste::ConfigurarComponenteNFCeTeste(FComponente, Base(), 3000, NFe::tzPCN,
                                                         Kestro::Teste::PastaSchemas());
        FComponente.Configuracoes().Arquivos().PathNFe = Kestro::Teste::NovaPastaTemporaria("nfe-correcao");
        FGateway = std::make_shared<TGatewayKacNFe>(&FComponente, DadosEmissaoDoDocumento);
        // The simulator remembers every number it saw: each test starts further on.
        FUltimoNumero += 100;
        FEmissao = std::make_unique<TEmissaoVendaFireDAC>(
            FLoja.Conexao, FLoja.Servico, FGateway,
            [ultimo = FUltimoNumero] {
                return TContextoEmissaoVenda::ParaPDV(Kestro::Teste::EmitenteNFCeTeste(), QStringLiteral("1.0.0"),
                                                      false, 1, ultimo);
            },
            [](const QString&, const Vendas::TPagamentoVenda& p) {
                TDadosCartaoNFCe c;
                c.IDPagamento = p.ID;
                return c;
            });
    }
    void TearDown() override {
        FSefaz->AjustarRelogio(QDateTime::currentDateTime());
        FixtureVenda::TearDown();
    }
    // Opens, sells one item of 2 x 5.00 paid with 20.00 in cash, concludes
    // and runs the emission step once.
    TResultadoProcessamentoNFCe VenderEEmitir(const QString& id) {
        Vendas::TPedidoAberturaVenda abertura = Vendas::TPedidoAberturaVenda::Iniciar(
            QUuid::createUuid(), Vendas::Teste::Terminal, Vendas::Teste::Operador, 3);
        abertura.ID = id;
        abertura.Chave = QStringLiteral("AB-") + id;
        FLoja.Servico->Abrir(abertura);
        FLoja.Servico->AdicionarItem(id, QStringLiteral("IT1-") + id,
                                     Kestro::Teste::ItemVendaNFCe(QStringLiteral("1"), "2", "5.00"));
        FLoja.Servico->IniciarPagamentos(id, QStringLiteral("INI-") + id);
        PagarDinheiro(*FLoja.Servico, id, QStringLiteral("PG-") + id, "20.00");
        (void)FLoja.Servico->Concluir(id, QStringLiteral("FIM-") + id, false);
        return FEmissao->Executar(id, NovoIdentificadorFiscal());
    }
    // The sale's document (the only one) stored with `xml` signed again as
    // emitted `segundos` before the time it carries; the new emission time.
    QDateTime GravarXMLEmitidoAntes(const QString& xml, int segundos) {
        TNotasFiscais& notas = FComponente.NotasFiscais();
        notas.Clear();
        if (!notas.LoadFromString(xml)) throw Kestro::Exception(QStringLiteral("XML da NFC-e nao carregado"));
        const QDateTime emissao = notas.Items(0).NFe().Ide.dEmi.addSecs(-segundos);
        notas.Items(0).NFe().Ide.dEmi = emissao;
        notas.Items(0).Assinar();
        Sql(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set XML_PREPARADO = :X, "
                           "EMISSAO = dateadd(cast(:S as integer) second to EMISSAO)"),
            {{"X", notas.Items(0).XMLOriginal()}, {"S", -segundos}});
        notas.Clear();
        return emissao;
    }
    // `xml` with a product total its items do not make (10.10 for the 10.00 they make).
    static QString TotalDosProdutosErrado(QString xml) {
        xml.replace(QRegularExpression(QStringLiteral("(<ICMSTot>.*?<vProd>)10\\.00(</vProd>)")),
                    QStringLiteral("\\110.10\\2"));
        return xml;
    }
    QString Doc(const char* coluna, const QString& venda = {}) {
        return Valor(QStringLiteral("select D.%1 from TB_PDV_FISCAL_DOCUMENTO D join TB_PDV_FISCAL_PENDENCIA P on "
                                    "P.ID = D.ID_PENDENCIA where P.ID_VENDA = :V or cast(:V as varchar(64)) = ''")
                         .arg(QLatin1String(coluna)),
                     {{"V", venda}})
            .ComoTexto();
    }

    static inline int FUltimoNumero = 0;
    TKacNFe FComponente;
    std::shared_ptr<TGatewayKacNFe> FGateway;
    std::unique_ptr<TEmissaoVendaFireDAC> FEmissao;
};

} // namespace Kestro::PDV::Fiscal::Teste
