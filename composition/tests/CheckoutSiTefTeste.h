#pragma once
// The module of an NFC-e terminal with SiTef over the CliSiTef simulator's
// folders, its receipt printer on a loopback printer and its NF-e component
// at the SEFAZ simulator; shared by the composition's card payment tests.
// The fiscal roads make the terminal fiscal as the README does
// (TCheckoutSiTefPDV::TornarFiscal): the settings centre's save, then the
// module's own configuration of both NF-e components from that row.
#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>

#include "composition/AgendadorFiscalPDV.h"
#include "composition/InicializacaoConexaoPDV.h"
#include "composition/ServicosFiscaisPDV.h"
#include "composition/fiscal/EmissaoFiscalPDV.h"
#include "composition/tests/ModuloTeste.h"
#include "foundation/core/SenhaArmazenada.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/queue/LoteFiscal.h"
#include "nfce/queue/emission/EmissaoVendaFireDAC.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "printing/ConfiguracaoImpressora.h"
#include "printing/PosPrinter.h"
#include "printing/danfe/ConfiguracaoDANFE.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/clisitef_simulator/AmbienteCliSiTef.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/ComponenteNFCeTeste.h"
#include "testsupport/fiscal/TerminalFiscalTeste.h"
#include "testsupport/fiscal/VendaNFCeTeste.h"
#include "testsupport/printing/PerifericoTeste.h"
#include "testsupport/sale/VendaTesteUtil.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

namespace Kestro::PDV::Composicao::Teste {

inline constexpr int Operador = 5;
inline constexpr int FinalizadoraCartao = 4;
inline const QString Acquirente = QStringLiteral("01027058000191");

// The module's outside services with SiTef on the simulator's working
// folder; over the configuration of a terminal the settings centre made
// fiscal (`fiscal`), the NF-e components configured from its row as the
// program configures them.
inline TServicosExternosPDV ServicosSiTefTeste(const QString& trabalho, Configuracao::TConfigFile* fiscal = nullptr) {
    TServicosExternosPDV servicos = ServicosExternosPadrao();
    if (fiscal) servicos.ConfigurarNFe = ServicosExternosNFCe(fiscal).ConfigurarNFe;
    const auto carregar = servicos.SiTef.CarregarConfiguracao;
    servicos.SiTef.CarregarConfiguracao = [carregar, trabalho](TConfiguracaoSessaoSiTef& c, const TConsulta& e,
                                                               const TConsulta& t) {
        c.CNPJSoftwareHouse = QStringLiteral("44555666000177");
        c.DiretorioTrabalho = trabalho;
        carregar(c, e, t);
    };
    return servicos;
}

// What a started module keeps in memory: the operator, the receipt printer's model and port.
inline void LigarModuloSiTef(TModuloTeste& t, const QString& portaImpressora) {
    t.PDV->InicializarPDV();
    TSessaoComercialPDV sessao = t.PDV->SessaoComercial();
    sessao.CodigoOperador = [] { return Operador; };
    t.PDV->ConfigurarSessaoComercial(sessao);
    t.PDV->PosPrinter()->SetModelo(Impressao::ppEscPosEpson);
    t.PDV->PosPrinter()->SetPorta(portaImpressora);
}

// The cash and shift records the program gives a started module (the
// administration refuses to open over a sale the cash records call open).
inline void LigarCaixaSiTef(TModuloTeste& t) {
    t.PDV->ConfigurarCaixaETurno(
        DependenciasDoCaixa(*t.PDV, *t.Conexao.Modulo, *t.Conexao.Config.Config, {}),
        DependenciasDoTurno(*t.PDV, *t.Conexao.Modulo, [] { return QDateTime::currentDateTime(); }));
}

// SiTef in homologation with the simulator's library.
inline void OpcoesSiTefTeste(TModuloTeste& t, const QString& biblioteca) {
    TConfiguracaoSiTefPDV sitef;
    sitef.Ambiente = [] { return QStringLiteral("HOMOLOGACAO"); };
    sitef.DiretorioDLL = [biblioteca] { return biblioteca; };
    t.PDV->ConfigurarOpcoesFiscalESiTef(t.PDV->ConfigFiscal(), sitef);
}

// The simulator's address without its service ("https://localhost:<port>/ws/").
inline QString UrlSefaz(Kestro::Teste::TSimuladorSefaz& sefaz) {
    QString url = sefaz.Url(QStringLiteral("X"));
    url.chop(QStringLiteral("X.asmx").size());
    return url;
}

// The module's NF-e component at the SEFAZ simulator.
inline void LigarNFCeNoSimulador(TModuloTeste& t, const QString& url) {
    Kestro::Teste::ConfigurarComponenteNFCeTeste(t.PDV->KacNFe(), url, 3000, Fiscal::NFe::tzSistema,
                                                 Kestro::Teste::PastaSchemas());
}

// Concluded, then the composition's emission step of the sale's run (or the
// operator's query or regularisation of the sale).
inline Fiscal::TResultadoProcessamentoNFCe EmitirVendaPDV(TModuloTeste& t, const QString& venda, bool concluir = true,
                                                          bool somenteConsulta = false,
                                                          bool regularizarSelecionada = false) {
    if (concluir) (void)t.PDV->VendasComerciais().Concluir(venda, QStringLiteral("FIM-") + venda, false);
    const std::shared_ptr<BancoDados::TConexao> conexao(&t.PDV->ConexaoComercial(), [](BancoDados::TConexao*) {});
    const std::shared_ptr<Vendas::TServicoVendas> vendas(&t.PDV->VendasComerciais(), [](Vendas::TServicoVendas*) {});
    const auto emissao = CriarEmissaoVendaPDV(
        conexao, vendas, t.PDV->KacNFe(),
        [] {
            return Fiscal::TContextoEmissaoVenda::ParaPDV(Kestro::Teste::EmitenteNFCeTeste(), QStringLiteral("1.0.0"),
                                                          false, 1, 0);
        },
        QString());
    return emissao->Executar(venda, Fiscal::NovoIdentificadorFiscal(), somenteConsulta, regularizarSelecionada);
}

// The debit script of 10.00 (NSU 000777): the copies come before SiTef's NSU
// (field 133), or after it with nsuAntesDasVias.
inline QJsonObject RoteiroDebitoSiTef(bool nsuAntesDasVias) {
    using Kestro::Teste::CampoCliSiTef;
    const QJsonObject nsu = CampoCliSiTef(133, QStringLiteral("SITEF000777"));
    QJsonArray trocas{Kestro::Teste::TrocaCliSiTef(3, 0, QStringLiteral("INSIRA OU PASSE O CARTAO")),
                      Kestro::Teste::TrocaCliSiTef(23, 0),
                      CampoCliSiTef(100, QStringLiteral("0100")),
                      CampoCliSiTef(105, QStringLiteral("20240315101112")),
                      CampoCliSiTef(156, QStringLiteral("REDE")),
                      CampoCliSiTef(134, QStringLiteral("000777")),
                      CampoCliSiTef(135, QStringLiteral("AUT777")),
                      CampoCliSiTef(161, QStringLiteral("1"))};
    if (nsuAntesDasVias) trocas << nsu;
    trocas << CampoCliSiTef(121, QStringLiteral("VIA CLIENTE\nAPROVADO"))
           << CampoCliSiTef(122, QStringLiteral("VIA LOJA\nAPROVADO"));
    if (!nsuAntesDasVias) trocas << nsu;
    trocas << CampoCliSiTef(950, QStringLiteral("01027058000191")) << CampoCliSiTef(951, QStringLiteral("01"))
           << CampoCliSiTef(952, QStringLiteral("AUT777"));
    return QJsonObject{{QStringLiteral("trocas"), trocas}, {QStringLiteral("final"), 0}};
}

// The DANFE on the module's receipt printer.
inline void LigarDANFE(TModuloTeste& t) {
    Impressao::TConfiguracaoDANFE danfe;
    danfe.Impressora = QString::fromUtf8(Impressao::ImpressoraEscPosDireta);
    t.PDV->ConfigurarDANFE(danfe);
}

// The program's fiscal rounds over a started module: its scheduler's queue
// step (each entry due at once) and its print timer's tick, with the DANFE
// on the receipt printer and the main window free. Without `urlSefaz` the
// queue's component is the module's own copy (a terminal made fiscal).
class TRodadasFiscaisPDV {
public:
    TRodadasFiscaisPDV(TModuloTeste& t, const QString& urlSefaz) : FT(t) {
        if (!urlSefaz.isEmpty())
            Kestro::Teste::ConfigurarComponenteNFCeTeste(t.PDV->KacNFeFila(), urlSefaz, 3000, Fiscal::NFe::tzSistema,
                                                         Kestro::Teste::PastaSchemas());
        FExecutor = CriarExecutorFilaFiscalPDV(*t.PDV);
        LigarDANFE(t);
        t.PDV->VincularInterfaceFiscal(
            &FJanela, [] { return false; }, [] { return true; }, [] {});
    }

    // One round (an offline substitute is printed before it is sent).
    void Rodada() {
        FT.Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set PROXIMA_EXECUCAO = dateadd(-1 second to "
                              "current_timestamp) where PROXIMA_EXECUCAO > current_timestamp"));
        FT.Sql(QStringLiteral("update TB_PDV_FISCAL_IMPRESSAO set PROXIMA_EXECUCAO = dateadd(-1 second to "
                              "current_timestamp) where PROXIMA_EXECUCAO > current_timestamp"));
        const std::shared_ptr<BancoDados::TConexao> conexao(&FT.PDV->ConexaoComercial(), [](BancoDados::TConexao*) {});
        (void)Fiscal::TFilaFiscalFireDAC::Processar(conexao, FT.PDV->NumeroTerminal(), FTrabalhador, FExecutor,
                                                    [] { return false; });
        FT.PDV->TimerImpressaoComercial();
        (void)AguardarConferenciasDANFE();
    }

private:
    TModuloTeste& FT;
    std::shared_ptr<Fiscal::IExecutorFilaFiscal> FExecutor;
    const QString FTrabalhador = Fiscal::NovoIdentificadorFiscal();
    QObject FJanela;
};

struct TCheckoutSiTefPDV {
    Kestro::Teste::TSimuladorSefaz Sefaz;
    Kestro::Teste::TAmbienteCliSiTef CliSiTef;
    Impressao::Teste::TImpressoraTcpTeste Impressora;
    std::unique_ptr<TModuloTeste> T;
    std::unique_ptr<Kestro::Teste::TBancoFiscalTeste> Dados;
    Kestro::Teste::TBancoTeste Banco;
    const QString FUrlSefaz; // another process's authority (empty: Sefaz)
    // Another process's receipt printer (empty: Impressora): what a way out
    // prints there is what that process reads back.
    const QString FPortaImpressora;

    explicit TCheckoutSiTefPDV(Kestro::Teste::TOpcoesSimulador sefaz = {}) : Sefaz(std::move(sefaz)) {
        // A printer that answers its status, as the DANFE's proof reads it.
        Impressao::Teste::ResponderEpsonPronta(Impressora);
        T = std::make_unique<TModuloTeste>(ServicosSiTefTeste(CliSiTef.PastaTrabalho));
        Banco = T->Conexao.Banco;
        T->Empresa(QStringLiteral("11.222.333/0001-81"));
        T->TipoAplicativo(QStringLiteral("NAO_FISCAL"));
        Ligar();
        T->Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set TEF_SITEF = 'S', SITEF_IP = '127.0.0.1', "
                              "SITEF_LOJA = '00000001', SITEF_TERMINAL = 'SE000007', SITEF_PORTAPINPAD = 0 "
                              "where ID_CONFIGURACAO = 7"));
        T->Sql(QStringLiteral("insert into TB_ECF_MOVIMENTO (ID_MOVIMENTO, DIA_ABERTO, DATA_ATUAL) values (7, 'S', "
                              "current_date)"));
        T->Sql(QStringLiteral("insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO) values (4, "
                              "'CARTAO SITEF', 3)"));
        T->Sql(QStringLiteral(
            "insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, CST, NCM, ALIQUOTA_VALOR, PIS_CST, COFINS_CST, QT_ESTOQUE) "
            "values (10, 'REFRIGERANTE', '000', '22021000', 18, '01', '01', 100)"));
        Dados = std::make_unique<Kestro::Teste::TBancoFiscalTeste>(T->Conexao.Banco.Parametros());
        Dados->SemearNumeracao(0);
    }

    // Set once the settings centre made the terminal fiscal: its configuration folder.
    QString PastaFiscal;

    // Another process's checkout taken over (its DescricaoCheckout): nothing
    // prepared, its database, SiTef folders, authority, receipt printer and fiscal folder.
    explicit TCheckoutSiTefPDV(const QJsonObject& descricao)
        : FUrlSefaz(descricao.value(QStringLiteral("sefaz")).toString()),
          FPortaImpressora(descricao.value(QStringLiteral("impressora")).toString()),
          PastaFiscal(descricao.value(QStringLiteral("pastaFiscal")).toString()) {
        Impressao::Teste::ResponderEpsonPronta(Impressora);
        CliSiTef.Retomar(descricao.value(QStringLiteral("clisitef")).toObject());
        Banco = Kestro::Teste::TBancoTeste::Existente(descricao.value(QStringLiteral("banco")).toString(),
                                                      Kestro::Teste::ModeloEsquema().ConjuntoCaracteres);
    }
    QJsonObject DescricaoCheckout() {
        return {{QStringLiteral("banco"), Banco.Caminho()},
                {QStringLiteral("clisitef"), CliSiTef.Descricao()},
                {QStringLiteral("sefaz"), UrlDoSefaz()},
                {QStringLiteral("impressora"), PortaImpressora()},
                {QStringLiteral("pastaFiscal"), PastaFiscal}};
    }
    // The authority this checkout's module talks to.
    QString UrlDoSefaz() { return FUrlSefaz.isEmpty() ? UrlSefaz(Sefaz) : FUrlSefaz; }
    // The receipt printer this checkout's module prints to.
    QString PortaImpressora() const { return FPortaImpressora.isEmpty() ? Impressora.Porta() : FPortaImpressora; }

    void Ligar() {
        LigarModuloSiTef(*T, PortaImpressora());
        if (PastaFiscal.isEmpty()) LigarNFCeNoSimulador(*T, UrlDoSefaz());
    }

    // Terminal 7 made fiscal as the README makes it: the program's folder as
    // the fiscal script leaves it at this simulator, the shop's supervisor,
    // and the settings centre's save by keys; the module started again
    // configures both NF-e components from the row it saved.
    void TornarFiscal() {
        // The receipt printer prints the DANFE, as in the demonstration shop.
        T->Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set IMPRESSORA = '%1' where ID_CONFIGURACAO = 7")
                   .arg(QString::fromUtf8(Impressao::ImpressoraEscPosDireta)));
        T->Sql(QStringLiteral("insert into TB_USUARIO (ID_USUARIO, NOME, SENHA, TIPO, ATIVO) values (9, "
                              "'SUPERVISOR', '%1', 'S', 'S')")
                   .arg(FormaArmazenadaSenha(Kestro::Teste::TTerminalFiscalTeste().SenhaSupervisor)));
        const QString pasta = T->Conexao.Config.Pasta;
        Soltar();
        Kestro::Teste::PrepararPastaProgramaFiscal(Sefaz);
        Kestro::Teste::TornarTerminalFiscal(Banco.Caminho(), 7, pasta);
        PastaFiscal = pasta;
        Reabrir();
    }
    // The address the module's own queue is given (none once it is fiscal: its copy).
    QString UrlFila() { return PastaFiscal.isEmpty() ? UrlDoSefaz() : QString(); }

    // Lets go of the database: the embedded engine holds a file for one process at a time.
    void Soltar() {
        Dados.reset();
        T.reset();
    }
    // A module started afresh over the same database, as the next start of the program.
    void Reabrir() {
        if (PastaFiscal.isEmpty())
            T = std::make_unique<TModuloTeste>(ServicosSiTefTeste(CliSiTef.PastaTrabalho), Banco);
        else
            T = std::make_unique<TModuloTeste>(
                [this](Configuracao::TConfigFile& c) { return ServicosSiTefTeste(CliSiTef.PastaTrabalho, &c); }, Banco,
                PastaFiscal);
        Ligar();
        Dados = std::make_unique<Kestro::Teste::TBancoFiscalTeste>(Banco.Parametros());
    }

    // Reopened, with the supervisor authorising TEF regularisations.
    void ReabrirComSupervisor() {
        Reabrir();
        TSessaoComercialPDV sessao = T->PDV->SessaoComercial();
        sessao.ValidarSupervisorTEF = [] { return true; };
        sessao.CodigoSupervisor = [] { return 9; };
        T->PDV->ConfigurarSessaoComercial(sessao);
        OpcoesSiTefTeste(*T, CliSiTef.PastaBiblioteca);
    }

    // What the library settled, in order ("1" confirmed, "0" undone).
    QStringList Liquidacoes() const {
        QStringList r;
        for (const QJsonObject& l : CliSiTef.Registro())
            if (l.value(QStringLiteral("evento")).toString() == u"finalizacao")
                r << QString::number(l.value(QStringLiteral("confirma")).toInt());
        return r;
    }

    // The payment calls (the pending query 130 of every start-up left out).
    int Cobrancas() const {
        int n = 0;
        for (const QJsonObject& l : CliSiTef.Chamadas(QStringLiteral("IniciaFuncaoSiTefInterativo")))
            n += l.value(QStringLiteral("argumentos")).toObject().value(QStringLiteral("funcao")).toInt() != 130;
        return n;
    }

    // A fiscal sale of 2 x 5.00 in payment.
    void AbrirVenda(const QString& venda) {
        Vendas::TServicoVendas& v = T->PDV->VendasComerciais();
        Vendas::TPedidoAberturaVenda abertura =
            Vendas::TPedidoAberturaVenda::Iniciar(QUuid::createUuid(), 7, Operador, 3);
        abertura.ID = venda;
        abertura.Chave = QStringLiteral("AB-") + venda;
        (void)v.Abrir(abertura);
        v.AdicionarItem(venda, QStringLiteral("ITEM-") + venda,
                        Kestro::Teste::ItemVendaNFCe(QStringLiteral("1"), "2", "5.00"));
        v.IniciarPagamentos(venda, QStringLiteral("PAGAR-") + venda);
    }

    // Concluded, then the composition's emission step of the sale's run.
    Fiscal::TResultadoProcessamentoNFCe Emitir(const QString& venda, bool concluir = true) {
        return EmitirVendaPDV(*T, venda, concluir);
    }

    QString Documento(const QString& venda, const char* coluna) {
        return Dados
            ->Valor(QStringLiteral("select D.%1 from TB_PDV_FISCAL_DOCUMENTO D join TB_PDV_FISCAL_PENDENCIA P on "
                                   "P.ID = D.ID_PENDENCIA where P.ID_VENDA = :V")
                        .arg(QLatin1String(coluna)),
                    {{"V", venda}})
            .ComoTexto();
    }
};

} // namespace Kestro::PDV::Composicao::Teste
