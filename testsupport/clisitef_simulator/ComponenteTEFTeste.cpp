/*
 * Runs the TEF component against the simulated library and keeps what it showed, asked and logged.
 * The constructor configures the component and connects its events to the lists, counters and
 * answer closures of the object. Inicializar must come next: it writes the scenario, starts the
 * component and marks where the call log stood, and Chamadas and RespostasEnviadas count from that
 * mark. The free functions at the end build the JSON scripts that such a scenario plays.
 */
#include "testsupport/clisitef_simulator/ComponenteTEFTeste.h"

#include <QJsonArray>

namespace Kestro::PDV::TEF::Teste {

using Kestro::Teste::CampoCliSiTef;

// The events below capture this, so the object must stay at the same address for as long as the
// component can raise them.
TComponenteTEFTeste::TComponenteTEFTeste(TVarianteCliSiTef variante)
    : Ambiente(variante), ArquivoLog(Ambiente.Pasta + QStringLiteral("/tef.log")) {
    TEF.SetModelo(TKacTEFAPITipo::tefApiCliSiTEF);
    TEF.SetPathDLL(Ambiente.PastaBiblioteca);
    TEF.SetDiretorioTrabalho(Ambiente.PastaTrabalho);
    TEF.ArqLOG = ArquivoLog;
    TEF.DadosTerminal.Ambiente = TKacTEFAPIAmbiente::ambHomologacao;
    TEF.DadosAutomacao.SetNomeAplicacao(QStringLiteral("PDV"));
    TEF.DadosAutomacao.SetVersaoAplicacao(QStringLiteral("2.0"));
    TEF.QuandoGravarLog = [this](const QString& linha, bool& tratado) {
        Log << linha;
        // The line is only recorded; tratado stays false so that the event does not claim to have
        // handled it.
        tratado = false;
    };
    TEF.QuandoFinalizarOperacao = [this](TKacTEFResp&) { ++OperacoesFinalizadas; };
    TEF.QuandoFinalizarTransacao = [this](TKacTEFResp&, TKacTEFStatusTransacao) { ++TransacoesFinalizadas; };
    TEF.QuandoExibirMensagem = [this](const QString& texto, TKacTEFAPITela tela, int ms) {
        Mensagens.append({texto, tela, ms});
    };
    TEF.QuandoPerguntarMenu = [this](const QString& titulo, const QStringList& opcoes, int& item) {
        Menus << opcoes;
        // The closure is looked up at each question, so a test may set or change it after
        // construction. Without one, the first option is chosen.
        item = Menu ? Menu(titulo, opcoes) : 0;
    };
    TEF.QuandoPerguntarCampo = [this](const TKacTEFAPIDefinicaoCampo& d, QString& resposta, bool&, bool& cancelado) {
        Campos << d;
        // Without a closure, both the reply and the cancel flag stay as the component passed them.
        if (Campo) resposta = Campo(d, cancelado);
    };
    TEF.QuandoEsperarOperacao = [this](TKacTEFAPIOperacaoAPI operacao, bool& cancelar) {
        // An unset closure gives false, so the wait goes on.
        cancelar = CancelarEspera && CancelarEspera(operacao);
    };
}

void TComponenteTEFTeste::Inicializar(const QJsonObject& cenario) {
    // The scenario must be on disk before the component starts, since starting it already calls
    // the library.
    Ambiente.Cenario(cenario);
    TEF.Inicializar();
    // Counts every log line, not just calls, because Chamadas uses it as an index into Registro.
    // Log, Menus, Campos and the counters are not reset, unlike Mensagens.
    FLinhasInicializacao = Ambiente.Registro().size();
    Mensagens.clear();
}

QList<QJsonObject> TComponenteTEFTeste::Chamadas(const QString& funcao) const {
    QList<QJsonObject> r;
    const QList<QJsonObject> linhas = Ambiente.Registro();
    // With 4 lines logged by the initialisation and 6 now, reading starts at index 4 and looks at
    // the last two. Ambiente.Chamadas would return the earlier calls too.
    for (qsizetype i = FLinhasInicializacao; i < linhas.size(); ++i) {
        const QJsonObject& l = linhas[i];
        if (!l.contains(QStringLiteral("funcao"))) continue;
        if (funcao.isEmpty() || l.value(QStringLiteral("funcao")).toString() == funcao) r << l;
    }
    return r;
}

bool TComponenteTEFTeste::PagarCredito(const QString& identificador, Kestro::Currency valor) {
    return TEF.EfetuarPagamento(identificador, valor, TKacTEFModalidadePagamento::tefmpCartao,
                                {TKacTEFTipoCartao::teftcCredito});
}

// Searches the lines held in memory, not the log file, and includes those of the initialisation.
// The match is case-sensitive, and an empty trecho returns every line.
QStringList TComponenteTEFTeste::LinhasLog(const QString& trecho) const {
    QStringList r;
    for (const QString& l : Log)
        if (l.contains(trecho)) r << l;
    return r;
}

// The script carries no funcao key, which is what leaves it open to any function; the two scripts
// below name theirs.
QJsonObject CenarioUmRoteiro(const QJsonArray& trocas, int final) {
    return QJsonObject{{"funcoes", QJsonArray{QJsonObject{{"trocas", trocas}, {"final", final}}}}};
}

QStringList RespostasEnviadas(const TComponenteTEFTeste& t) {
    QStringList r;
    // A reply of "1" sent with navigation 0 becomes "1|0". The first entry is the call that
    // follows the start, before any question was answered.
    for (const QJsonObject& c : t.Chamadas(QStringLiteral("ContinuaFuncaoSiTefInterativo")))
        r << QStringLiteral("%1|%2")
                 .arg(c[QStringLiteral("argumentos")][QStringLiteral("buffer")].toString())
                 .arg(c[QStringLiteral("argumentos")][QStringLiteral("navegacao")].toInt());
    return r;
}

QJsonObject RoteiroPagamentoAprovado(int funcao, const QString& nsuHost) {
    // Both numbers come from nsuHost, so a test can tell them apart: "000123" gives "SITEF000123"
    // in field 133 and "000123" in field 134.
    QJsonObject nsuTEF = CampoCliSiTef(133, QStringLiteral("SITEF") + nsuHost);
    return QJsonObject{
        {QStringLiteral("funcao"), funcao},
        {QStringLiteral("trocas"),
         QJsonArray{Kestro::Teste::TrocaCliSiTef(3, 0, QStringLiteral("INSIRA OU PASSE O CARTAO")),
                    Kestro::Teste::TrocaCliSiTef(23, 0), CampoCliSiTef(100, QStringLiteral("0200")),
                    CampoCliSiTef(105, QStringLiteral("20240315101112")), CampoCliSiTef(156, QStringLiteral("REDE")),
                    CampoCliSiTef(134, nsuHost), CampoCliSiTef(135, QStringLiteral("AUT999")),
                    CampoCliSiTef(161, QStringLiteral("1")), nsuTEF,
                    CampoCliSiTef(121, QStringLiteral("VIA CLIENTE\nAPROVADO")),
                    CampoCliSiTef(122, QStringLiteral("VIA LOJA\nAPROVADO")),
                    CampoCliSiTef(950, QStringLiteral("01027058000191")), CampoCliSiTef(951, QStringLiteral("01")),
                    CampoCliSiTef(952, QStringLiteral("AUT999"))}},
        {QStringLiteral("final"), 0}};
}

// Returns one script, to be placed in the funcoes array of a scenario. The amount is passed on as
// text without conversion, so 10.50 must arrive as "1050".
QJsonObject RoteiroEstornoAprovado(int funcao, const QString& nsuOriginal, const QString& dataOriginal,
                                   const QString& nsuEstorno, const QString& centavos) {
    QJsonObject pedirNSU = Kestro::Teste::TrocaCliSiTef(30, 516, QStringLiteral("NSU DA TRANSACAO ORIGINAL"));
    // Gives the simulator the reply it must receive at this question, which ties the reversal to
    // the original NSU.
    pedirNSU.insert(QStringLiteral("espera"), nsuOriginal);
    // The prefix differs from the payment's, so reversal "000456" gives "SITEFEST000456" and
    // cannot be mistaken for a payment's number.
    QJsonObject nsuTEF = CampoCliSiTef(133, QStringLiteral("SITEFEST") + nsuEstorno);
    return QJsonObject{
        {QStringLiteral("funcao"), funcao},
        {QStringLiteral("trocas"),
         QJsonArray{Kestro::Teste::TrocaCliSiTef(30, 146, QStringLiteral("VALOR DA TRANSACAO")),
                    Kestro::Teste::TrocaCliSiTef(30, 515, QStringLiteral("DATA DA TRANSACAO ORIGINAL")), pedirNSU,
                    CampoCliSiTef(105, QStringLiteral("20240316090807")), CampoCliSiTef(156, QStringLiteral("REDE")),
                    CampoCliSiTef(134, nsuEstorno), CampoCliSiTef(135, QStringLiteral("EST777")),
                    CampoCliSiTef(515, dataOriginal), CampoCliSiTef(516, nsuOriginal), CampoCliSiTef(146, centavos),
                    CampoCliSiTef(121, QStringLiteral("ESTORNO VIA CLIENTE\nCANCELADO")),
                    CampoCliSiTef(122, QStringLiteral("ESTORNO VIA LOJA\nCANCELADO")), nsuTEF}},
        {QStringLiteral("final"), 0}};
}

} // namespace Kestro::PDV::TEF::Teste
