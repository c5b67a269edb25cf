/*
 * Builds the fixed configuration, request and authorization values of the SiTef tests and carries
 * them through a real sale, its payment and a test printer. Values flow one way: the configuration
 * supplies the route copied into a request, the request is copied into its authorization, and
 * NaFase derives the later phases. The fixture opens a sale and starts its payments first; only
 * then can a request become a payment, its authorization be registered and its copies be scheduled
 * and printed. Sale, route and payment method must agree along that path.
 */
#include "payments/tef/tests/SiTefTeste.h"

#include <QElapsedTimer>
#include <QThread>

namespace Kestro::PDV::TEF::Teste {

// Both folders are plain strings, library first and working folder second, so swapped arguments
// still compile.
TConfiguracaoSessaoSiTef ConfiguracaoTeste(const QString& pastaBiblioteca, const QString& pastaTrabalho) {
    TConfiguracaoSessaoSiTef c;
    c.CNPJ = QStringLiteral("11222333000181");
    c.CNPJSoftwareHouse = QStringLiteral("44555666000177");
    c.RazaoSocial = QStringLiteral("LOJA TESTE LTDA");
    c.NomeSoftwareHouse = QStringLiteral("KESTRO");
    c.NomeAplicacao = QStringLiteral("PDV");
    c.VersaoAplicacao = QStringLiteral("2.0");
    c.Servidor = QStringLiteral("127.0.0.1");
    c.Loja = QStringLiteral("00000001");
    c.Terminal = QStringLiteral("SE000003");
    c.PortaPinPad = QStringLiteral("0");
    c.Operador = QStringLiteral("7");
    c.DiretorioTrabalho = pastaTrabalho;
    c.DiretorioDLL = pastaBiblioteca;
    c.Ambiente = TKacTEFAPIAmbiente::ambHomologacao;
    return c;
}

TConfiguracaoSessaoSiTef ConfiguracaoFixa() {
    return ConfiguracaoTeste(QStringLiteral("/opt/sitef"), QStringLiteral("/opt/pdv/TEF/COMERCIAL"));
}

TDadosPedidoSiTef PedidoTeste(const TConfiguracaoSessaoSiTef& config, const char* valor, int operacao,
                              const QString& pagamento) {
    TDadosPedidoSiTef p;
    // Must stay equal to FixtureSiTef::Venda, because Criar reads the payment back from that sale.
    p.Venda = QStringLiteral("V1");
    p.Pagamento = pagamento;
    p.Chave = QStringLiteral("CHAVE-") + pagamento;
    p.Documento = QStringLiteral("100000000001");
    p.CodigoLoja = config.Loja;
    p.TerminalSiTef = config.Terminal;
    p.IndiceFinalizadora = QString::number(FinalizadoraSiTef);
    p.CNPJEstabelecimento = config.CNPJ;
    p.Servidor = config.Servidor;
    p.AmbienteSiTef = NomeAmbienteSiTef(config.Ambiente);
    // Taken when the request is built: changing the configuration afterwards leaves the request
    // with the earlier signature.
    p.AssinaturaRota = config.Assinatura();
    p.Terminal = Vendas::Teste::Terminal;
    p.Finalizadora = FinalizadoraSiTef;
    p.Operacao = operacao;
    // Fixed so that results do not depend on the day of the run; AutorizacaoTeste dates the host's
    // answer 31.75 s later, at 10:16:02.
    p.DataFiscal = QDateTime(QDate(2026, 3, 20), QTime(10, 15, 30, 250));
    p.Valor = M(valor);
    return p;
}

TDadosAutorizacaoSiTef AutorizacaoTeste(const TDadosPedidoSiTef& pedido) {
    TDadosAutorizacaoSiTef a;
    a.Pedido = pedido;
    a.NSU = QStringLiteral("000123");
    a.Rede = QStringLiteral("REDE");
    a.CodigoAutorizacao = QStringLiteral("AUT999");
    // Debit alone gives D; any other operation code, not just credit, gives C.
    a.Tipo = pedido.Operacao == OperacaoSiTefDebito ? QStringLiteral("D") : QStringLiteral("C");
    a.RespostaOriginal = QStringLiteral(R"({"origem":"KAC_SITEF","versao":1})");
    a.ComprovanteCliente = QStringLiteral("VIA CLIENTE\nAPROVADO");
    a.ComprovanteLoja = QStringLiteral("VIA LOJA\nAPROVADO");
    a.CodigoFinalizacao = QStringLiteral("0200");
    a.IndicePagamento = 1;
    a.DataHost = QDateTime(QDate(2026, 3, 20), QTime(10, 16, 2));
    a.Valor = pedido.Valor;
    return a;
}

// Works on a copy and sets every phase-dependent field, so going from CONFIRMADA back to
// AUTORIZADA drops the token, the time and the proof. The name is not checked: an unknown phase
// gets the token and no proof.
TDadosAutorizacaoSiTef NaFase(TDadosAutorizacaoSiTef a, const char* fase) {
    a.Fase = QString::fromLatin1(fase);
    a.TokenConfirmacao = a.Fase == u"AUTORIZADA" ? QString() : Token;
    if (a.Fase == u"CONFIRMADA") {
        a.ConfirmadaEm = QDateTime(QDate(2026, 3, 20), QTime(10, 17));
        a.ConfirmacaoOriginal = QStringLiteral(R"({"origem":"SITEF_CONFIRMACAO"})");
    } else {
        a.ConfirmadaEm = {};
        a.ConfirmacaoOriginal.clear();
    }
    return a;
}

std::unique_ptr<TSiTefComercial> SessaoTeste(const TConfiguracaoSessaoSiTef& config) {
    std::unique_ptr<TSiTefComercial> s = CriarSessaoSiTef(config);
    // The events are bound before initialisation so that they are in place while it runs. They
    // capture nothing, so the session can outlive the caller's locals.
    s->QuandoExibirMensagem = [](const QString&, TKacTEFAPITela, int) {};
    s->QuandoPerguntarMenu = [](const QString&, const QStringList&, int& item) { item = 0; };
    s->QuandoPerguntarCampo = [](const TKacTEFAPIDefinicaoCampo&, QString&, bool&, bool&) {};
    InicializarSessaoSiTef(*s, config, {});
    return s;
}

TImpressoraTeste::TImpressoraTeste() : PosPrinter(std::make_shared<Impressao::TKacPosPrinter>()) {
    PosPrinter->SetModelo(Impressao::ppEscPosEpson);
    PosPrinter->SetPorta(Periferico.Porta());
    PosPrinter->ControlePorta = true;
    // The printer's clock is a counter that only its own sleeps advance: a 200 ms wait returns at
    // once and the next reading is 200 higher. Both functions share ownership of the counter,
    // which has to outlive this constructor.
    auto agora = std::make_shared<qint64>(0);
    PosPrinter->Relogio = {[agora](int ms) { *agora += ms; }, [agora] { return *agora; }};
    Texto = std::make_shared<Impressao::TImpressoraSiTefKac>(PosPrinter, false);
}

QByteArray TImpressoraTeste::Recebido() {
    Periferico.AguardarSilencio();
    return Periferico.Recebido();
}

// Measures real time, not the printer's simulated clock. Text that has already arrived returns
// true without a pause; a timeout returns false instead of failing the test, so the caller must
// check the result.
bool TImpressoraTeste::Recebeu(const QByteArray& trecho) {
    QElapsedTimer relogio;
    relogio.start();
    // The listener may take the connection only after the printer closed it.
    while (!Periferico.Recebido().contains(trecho)) {
        if (relogio.elapsed() > 5000) return false;
        QThread::msleep(10);
    }
    return true;
}

TResultadoFinalizacaoSiTef TFinalizadorSessaoTeste::Finalizar(const TDadosAutorizacaoSiTef& a) {
    // Counted first, so a call that throws further down is counted too.
    ++Chamadas;
    // Named so that it lives until the function returns; an unnamed temporary would be destroyed
    // before FinalizarTransacao runs.
    const TReservaSessaoSiTef reserva(FSessao, FConfig);
    FSessao.FinalizarTransacao(a.Rede, a.NSU, a.CodigoFinalizacao, a.Pedido.Documento,
                               TKacTEFStatusTransacao::tefstsSucessoAutomatico);
    // Reached only when nothing threw. The time is the current one, unlike the fixed dates above,
    // so tests cannot compare it with a constant.
    return {true, QDateTime::currentDateTime(),
            QStringLiteral(R"({"origem":"KAC_SITEF_FINALIZACAO_INDIVIDUAL","nsu":")") + a.NSU + QStringLiteral("\"}")};
}

void FixtureSiTef::SetUp() {
    FixtureVenda::SetUp();
    // The literal 4 has to match FinalizadoraSiTef, which PedidoTeste puts in its requests.
    Sql(QStringLiteral("insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO) values (4, 'CARTAO SITEF', 3)"));
    FLoja.Servico->Abrir(Venda, QStringLiteral("AB-V1"), Vendas::Teste::Terminal, Vendas::Teste::Operador, 1);
    // 10 times 10 makes the 100 that PedidoTeste asks for by default.
    FLoja.Servico->AdicionarItem(Venda, QStringLiteral("IT-1"),
                                 Vendas::Teste::ItemFiscal(QStringLiteral("I1"), "10", "10", 10));
    FLoja.Servico->IniciarPagamentos(Venda, QStringLiteral("INI-V1"));
    Config = ConfiguracaoTeste(Ambiente.PastaBiblioteca, Ambiente.PastaTrabalho);
    Comprovantes = std::make_shared<TComprovantesSiTefFireDAC>(FLoja.Conexao);
    Registro = std::make_shared<TRegistroAutorizacaoSiTef>(FLoja.Servico, Comprovantes);
}

// The payment must exist and be in processing before its authorization is registered, and the
// copies come last. The result is the value built here, not one read back from the database.
TDadosAutorizacaoSiTef FixtureSiTef::Autorizar(const TDadosPedidoSiTef& pedido) {
    (void)Criar(pedido);
    const TDadosAutorizacaoSiTef a = AutorizacaoTeste(pedido);
    (void)Registro->Registrar(a);
    Comprovantes->Agendar(a);
    return a;
}

TSituacaoViaSiTef FixtureSiTef::Imprimir(const QString& pagamento, int via, bool reimpressao) {
    TPedidoImpressaoSiTef p;
    p.Venda = Venda;
    p.Pagamento = pagamento;
    // The counter is padded to twelve digits, so the first print uses
    // 00000000-0000-0000-0000-000000000001. Each call is therefore a new request, even for the
    // same payment and copy.
    p.Chave = QStringLiteral("00000000-0000-0000-0000-%1").arg(++FChaves, 12, 10, QLatin1Char('0'));
    p.Terminal = Vendas::Teste::Terminal;
    p.Via = via;
    p.Operador = Vendas::Teste::Operador;
    p.Reimpressao = reimpressao;
    return Comprovantes->Imprimir(p, Impressora.Texto.get());
}

TPagamentoVenda FixtureSiTef::Criar(const TDadosPedidoSiTef& pedido) {
    const Pagamentos::TPedidoPagamento p = pedido.CriarPedido();
    // Keys derive from the payment ID: PG-1 gives PAG_CRIAR:PG-1 and PAG_INICIAR:PG-1. A second
    // call for the same payment repeats both keys.
    FLoja.Servico->CriarPagamento(p.Venda, QStringLiteral("PAG_CRIAR:") + p.Pagamento.ID, p.Pagamento);
    FLoja.Servico->IniciarProcessamentoPagamento(p.Venda, QStringLiteral("PAG_INICIAR:") + p.Pagamento.ID,
                                                 p.Pagamento.ID);
    return Pagamento(p.Pagamento.ID);
}

TPagamentoVenda FixtureSiTef::Pagamento(const QString& id) {
    // Asks the service for the sale on each call, so a test sees the state after its latest
    // command.
    return Pagamentos::TResultadoProcessamentoPagamento::DeVenda(FLoja.Servico->Recuperar(Venda), id).Pagamento;
}

int FixtureSiTef::Comandos(const QString& prefixo) {
    // STARTING WITH is case-sensitive and has no wildcards, so the underscore in PAG_CRIAR matches
    // only itself, which LIKE would not ensure.
    return Contar(QStringLiteral("TB_PDV_COMANDO"), QStringLiteral("CHAVE starting with :P"), {{"P", prefixo}});
}

Pagamentos::TPedidoPagamento FixtureSiTef::PedidoPersistido(const QString& id) { return {Venda, Pagamento(id)}; }

} // namespace Kestro::PDV::TEF::Teste
