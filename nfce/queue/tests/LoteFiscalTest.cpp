// The batch of the background queue over the real queue table: which rows it
// runs and in which order, what it writes on a row when an entry fails or an
// automatic regularisation ends, and the fiscal cycle around it.
#include "testsupport/fiscal/FixtureFiscal.h"

#include <QUuid>

#include "nfce/queue/ExecutorFila.h"
#include "nfce/queue/LoteFiscal.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using Kestro::Teste::TerminalFiscalTeste;

// Runs the batch against the fixture's database with an executor that notes each sale it is asked
// to emit. Tests may set a hook that acts between the selection of a row and its lease.
class LoteFiscal : public FixtureFiscal {
protected:
    // The executor over the scripted gateway: each run finds the sale's row
    // and runs the processing of one NFC-e on the run's connection, as the
    // emission of a sale does.
    std::shared_ptr<TExecutorFila> Executor(TGatewayRoteiro& gateway, const TNovoDocumentoFiscal& novo = {}) {
        // The closures hold the fixture and the gateway by reference, so the executor must not
        // outlive either; the document data is copied.
        return std::make_shared<TExecutorFila>(
            [this, &gateway, novo](const std::shared_ptr<BancoDados::TConexao>& conexao) {
                TExecucaoFila x;
                // Of the flags, q alone is used, as the query-only mark. The regularisation and
                // XML flags and the re-signing callback are ignored, so this executor covers the
                // normal run only.
                x.Emitir = [this, &gateway, novo, conexao](const QString& venda, const QString& trabalhador, bool q,
                                                           bool, bool, const TPrepararReassinaturaNFCe&) {
                    // Noted before anything can fail, so the list holds the sales attempted, in
                    // order, and not just those that succeeded.
                    Emitidas << venda;
                    if (AntesDeEmitir)
                        AntesDeEmitir(venda);
                    // Checked before a lease is taken, so this exception leaves the row as the
                    // batch read it. The test of failures before the lease depends on that.
                    if (FDados->Valor(QStringLiteral("select ESTADO from TB_PDV_VENDA where ID = :V"), {{"V", venda}})
                            .ComoTexto() != u"CONCLUIDA")
                        throw EDocumentoFiscal(QStringLiteral("Conclua a venda antes da emissao fiscal"));
                    TPedidoProcessamentoNFCe p;
                    p.IDPendencia = FDados->Valor(QStringLiteral("select ID from TB_PDV_FISCAL_PENDENCIA where "
                                                                 "ID_VENDA = :V"),
                                                  {{"V", venda}})
                                        .ComoTexto();
                    p.Trabalhador = trabalhador;
                    p.UF = QStringLiteral("SP");
                    p.SomenteConsulta = q;
                    // A default-built document, with no CNPJ and environment 0, means the standard
                    // test document; anything else is passed on as given.
                    p.NovoDocumento = novo.CNPJ.isEmpty() && novo.Ambiente == 0 ? Kestro::Teste::NovoDocumentoTeste()
                                                                                : novo;
                    p.IntervaloReconsulta = 30;
                    auto armazenamento = std::make_shared<TArmazenamentoFiscalFireDAC>(conexao);
                    // The test owns the gateway and reads its calls afterwards, so this pointer
                    // must not delete it.
                    auto g = std::shared_ptr<IGatewayNFCe>(&gateway, [](IGatewayNFCe*) {});
                    return TProcessarNFCe(armazenamento, g, NovoIdentificadorFiscal).Executar(p);
                };
                return x;
            },
            false);
    }

    // Returns the text stored on the row, which can differ from the batch's own UltimoErro.
    QString UltimoErro(const QString& pendencia) {
        return FDados->Valor(QStringLiteral("select ULTIMO_ERRO from TB_PDV_FISCAL_PENDENCIA where ID = :P"),
                             {{"P", pendencia}})
            .ComoTexto();
    }

    QStringList Emitidas;
    // Called with the sale's id when set. An exception thrown here leaves the run as if the
    // emission itself had failed.
    std::function<void(const QString& venda)> AntesDeEmitir;
};

// Eleven rows are eligible and one is too fresh; a single batch takes ten.
TEST_F(LoteFiscal, DezEntradasPrazoPrimeiroSemVendaRecente) {
    QStringList antigas;
    // Due 100 to 109 seconds ago, the last one longest. The deadline row takes one of the ten
    // places, so the 100-second row is the one that has to wait.
    for (int i = 0; i < 10; ++i)
        antigas << Linha(100 + i).Venda;
    const TVendaFiscalTeste comPrazo = Linha(40);
    FDados->Sql(
        QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set PRAZO_TRANSMISSAO = current_timestamp where ID = :P"),
        {{"P", comPrazo.Pendencia}});
    const TVendaFiscalTeste recente = Linha(10);

    TGatewayRoteiro gateway;
    // Exactly one answer per expected send: an eleventh would raise an exception and be seen in
    // the error count.
    for (int i = 0; i < 10; ++i)
        gateway.Respostas.push_back(Autorizada());
    const TResultadoLoteFiscal lote =
        TFilaFiscalFireDAC::Processar(FConexao, TerminalFiscalTeste, QStringLiteral("FILA-1"), Executor(gateway), {});
    EXPECT_EQ(lote.Processadas, 10);
    EXPECT_EQ(lote.Erros, 0);
    ASSERT_EQ(Emitidas.size(), 10);
    EXPECT_EQ(Emitidas.first(), comPrazo.Venda);
    EXPECT_EQ(Emitidas.at(1), antigas.last()); // then the oldest due row
    EXPECT_FALSE(Emitidas.contains(recente.Venda));
    EXPECT_EQ(EstadoPendencia(recente.Pendencia), u"PENDENTE");
    // Each processed row ends concluded, so none of the ten was merely selected and released
    // again.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_FISCAL_PENDENCIA"), QStringLiteral("ESTADO = 'CONCLUIDA'")), 10);
    // The fresh sale must not even have a document, since creating one would already use up a
    // fiscal number.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_FISCAL_DOCUMENTO"), QStringLiteral("ID_PENDENCIA = :P"),
                             {{"P", recente.Pendencia}}),
              0);
}

// Three sales fail at different points of the run, and each leaves its row in a different
// condition. The ages of 200, 150 and 100 seconds fix the order: reopened, contended, then the one
// without an issuer.
TEST_F(LoteFiscal, FalhaAntesDaReservaVaiParaIntervencaoDepoisFicaComALiberacao) {
    const TVendaFiscalTeste reaberta = Linha(200);
    const TVendaFiscalTeste semEmitente = Linha(100);
    const TVendaFiscalTeste contendida = Linha(150);
    FDados->SemearNumeracao(0);
    TGatewayRoteiro gateway;
    // The first sale is taken back to editing after it was selected; the
    // second fails inside its lease (a document of an issuer without numbering).
    AntesDeEmitir = [&](const QString& venda) {
        // The selection saw a concluded sale; the executor's check right after this hook finds
        // EDICAO and raises.
        if (venda == reaberta.Venda)
            FDados->Sql(QStringLiteral("update TB_PDV_VENDA set ESTADO = 'EDICAO' where ID = :V"), {{"V", venda}});
        // Another terminal holds the number counter while this sale's emission needs it.
        if (venda == contendida.Venda) {
            // The first transaction changes the counter and does not commit. The second asks for
            // the same record with a lock and fails, and that exception leaves the hook before the
            // sale's row is leased.
            auto outro = FDados->NovaConexao();
            BancoDados::TTransacao tx = outro->IniciarTransacao();
            tx.Executar(QStringLiteral("update TB_PDV_FISCAL_NUMERACAO set ULTIMO_NUMERO = ULTIMO_NUMERO"));
            auto emissao = FDados->NovaConexao();
            BancoDados::TTransacao ty = emissao->IniciarTransacao();
            (void)ty.ConsultarRegistro(
                QStringLiteral("select ULTIMO_NUMERO from TB_PDV_FISCAL_NUMERACAO with lock"));
        }
    };
    TNovoDocumentoFiscal semCNPJ = Kestro::Teste::NovoDocumentoTeste();
    // This issuer is given to all three sales, but the first two fail before a document is needed,
    // so just the last one meets the missing numbering.
    semCNPJ.CNPJ = QStringLiteral("99888777000100");
    const TResultadoLoteFiscal lote = TFilaFiscalFireDAC::Processar(FConexao, TerminalFiscalTeste,
                                                                    QStringLiteral("FILA-1"),
                                                                    Executor(gateway, semCNPJ), {});
    // A lock conflict counts as processed but not as an error: three entries were run, two failed.
    EXPECT_EQ(lote.Processadas, 3);
    EXPECT_EQ(lote.Erros, 2);
    // The lock conflict left its row due, untouched, for the next batch.
    EXPECT_EQ(EstadoPendencia(contendida.Pendencia), u"PENDENTE");
    EXPECT_EQ(UltimoErro(contendida.Pendencia), QString());
    EXPECT_FALSE(lote.UltimoErro.contains(u"bloqueado")) << qPrintable(lote.UltimoErro);
    // With no lease taken, nobody else would write the failure, so the batch moves the row to
    // intervention itself. It stores the exception's class name before the message.
    EXPECT_EQ(EstadoPendencia(reaberta.Pendencia), u"INTERVENCAO");
    EXPECT_EQ(UltimoErro(reaberta.Pendencia), u"EDocumentoFiscal: Conclua a venda antes da emissao fiscal");
    // The processing released the second row with its own text; the batch's
    // write no longer applies to the version it read.
    EXPECT_EQ(EstadoPendencia(semEmitente.Pendencia), u"INTERVENCAO");
    const QString liberacao = UltimoErro(semEmitente.Pendencia);
    EXPECT_FALSE(liberacao.isEmpty());
    // The class-name prefix is the mark of the batch's own write. Its absence shows that the text
    // from the release was kept and not overwritten.
    EXPECT_FALSE(liberacao.startsWith(u"EDocumentoFiscal: "));
    // The sale without numbering is the youngest of the three and runs last, so its text closes
    // the batch's message.
    EXPECT_TRUE(lote.UltimoErro.endsWith(liberacao)) << qPrintable(lote.UltimoErro);
    // None of the three failures got as far as the tax authority.
    EXPECT_TRUE(gateway.Chamadas.isEmpty());
}

// A regularisation executor standing in for the automatic steps of a later
// part: without queries it decides without touching the row (as the
// regularisation of a substitute's original may); otherwise it leases the
// row as the worker it is given, queries (journaled through the store) and
// releases the row to intervention.
class TRegularizacaoTeste final : public IExecutorFilaFiscal, public IExecutorRegularizacaoSelecionada {
public:
    // The number of queries to journal in each run; 0 means the row is left untouched.
    explicit TRegularizacaoTeste(int consultas) : FConsultas(consultas) {}
    TResultadoProcessamentoNFCe Executar(const std::shared_ptr<BancoDados::TConexao>&, const QString&, const QString&,
                                         bool) override {
        // Makes a wrong route visible: a batch that sent a regularisation entry to the normal run
        // would fail here. The operator test also uses this message to show that the normal run
        // was reached.
        throw EDocumentoFiscal(QStringLiteral("execucao normal inesperada"));
    }
    TResultadoProcessamentoNFCe RegularizarSelecionada(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                                       const QString& venda, const QString& trabalhador,
                                                       int operador) override {
        Operador = operador;
        Trabalhadores << trabalhador;
        TResultadoProcessamentoNFCe res;
        res.Situacao = pnIntervencao;
        // Longer than the 1000 characters the row is expected to keep, so the cut can be checked.
        res.Mensagem = QString(1200, u'x');
        if (FConsultas == 0)
            return res;
        TArmazenamentoFiscalFireDAC arm(conexao);
        // The inner function closes the read transaction before the update below opens its own on
        // the same connection.
        const QString pendencia = [&] {
            BancoDados::TTransacao tx = conexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
            return tx.ConsultarValor(QStringLiteral("select ID from TB_PDV_FISCAL_PENDENCIA where ID_VENDA = :V"),
                                     {{"V", venda}})
                .ComoTexto();
        }();
        {
            // As the emission re-arms a row for a query-only run.
            BancoDados::TTransacao tx = conexao->IniciarTransacao();
            // The row must be due to be leased, and it comes from intervention. The state filter
            // keeps a row in any other state, such as one leased by another worker, from being
            // re-armed.
            tx.Executar(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'AGUARDANDO', PROXIMA_EXECUCAO = "
                                       "current_timestamp where ID = :P and ESTADO in ('AGUARDANDO', 'INTERVENCAO')"),
                        {{"P", pendencia}});
            // Confirmed before the lease is tried, so the lease finds the row due.
            tx.Confirmar();
        }
        TReservaFiscal r;
        // Without the lease nothing may be written, so the run returns a default result and
        // releases nothing.
        if (!arm.TentarReservar(pendencia, trabalhador, 300, r))
            return {};
        const TDocumentoFiscal d = arm.DocumentoPrincipal(r);
        for (int i = 0; i < FConsultas; ++i) {
            const QString t = NovoIdentificadorFiscal();
            // A refused attempt ends the queries but not the run, because the lease taken above
            // must still be released.
            if (!arm.IniciarTentativa(r, d.ID, t, AcaoConsultar))
                break;
            TRetornoFiscal ret;
            // Each query is closed as unanswered, so the document stays unsettled while the
            // attempt still counts towards the automatic limit.
            ret.Tipo = rfDesconhecido;
            ret.Chave = d.Chave;
            ret.Mensagem = QStringLiteral("sem resposta");
            arm.ConcluirTentativa(r, t, ret);
        }
        res.IDDocumento = d.ID;
        // Uses the same release arguments as the fixture's rejected sale, which leave the row in
        // intervention. The batch then decides whether to replace this text.
        arm.Liberar(r, res.Mensagem, 0, true, false);
        return res;
    }
    int Operador = 0;
    // One entry per call, which lets the test check that the batch called once and under which
    // worker name.
    QStringList Trabalhadores;

private:
    int FConsultas;
};

// After an automatic regularisation the batch counts the document's automatic queries and chooses
// the text left on the row. That text decides whether the row will be tried again.
TEST_F(LoteFiscal, ResultadoDaRegularizacaoAutomatica) {
    struct TCaso {
        int ConsultasAnteriores; // automatic queries of the document before the run
        int ConsultasDaExecucao;
        QString Esperado;
    };
    const QString limite =
        QStringLiteral("[AUTOREG] Limite de tentativas atingido. Consulte a manutencao de NFC-e.");
    // No query at all gives the "nao realizada" text. Two earlier queries plus one reach the limit
    // of three and give the limit text. A single query is below it, so the executor's own message
    // stays, cut from 1200 to 1000 characters.
    const TCaso casos[] = {
        {0, 0, QStringLiteral("[AUTOREG] Consulta nao realizada. Consulte a manutencao de NFC-e.")},
        {2, 1, limite},
        {0, 1, QString(1000, u'x')},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.Esperado.left(40).toStdString());
        // The cases share one database, so the attempts of the previous case are removed before
        // this one is counted.
        FDados->Sql(QStringLiteral("delete from TB_PDV_FISCAL_TENTATIVA"));
        TGatewayRoteiro gateway;
        TPreparado p = RejeitadaEmIntervencao(gateway);
        for (int i = 0; i < c.ConsultasAnteriores; ++i)
            FDados->Sql(QStringLiteral("insert into TB_PDV_FISCAL_TENTATIVA (ID, ID_DOCUMENTO, ACAO, TRABALHADOR) "
                                       "values (:T, :D, 'CONSULTAR', 'AUTOREG-ANTERIOR')"),
                        {{"T", NovoIdentificadorFiscal()}, {"D", p.Documento.ID}});
        // A newly made sale may be too fresh for the selection; this ages the row and makes it due
        // so the batch takes it.
        FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set CRIADA_EM = dateadd(-1 hour to "
                                   "current_timestamp), PROXIMA_EXECUCAO = dateadd(-1 second to current_timestamp) "
                                   "where ID = :P"),
                    {{"P", p.Venda.Pendencia}});

        auto executor = std::make_shared<TRegularizacaoTeste>(c.ConsultasDaExecucao);
        const TResultadoLoteFiscal lote =
            TFilaFiscalFireDAC::Processar(FConexao, TerminalFiscalTeste, QStringLiteral("FILA-1"), executor, {});
        EXPECT_EQ(lote.Processadas, 1);
        // An entry that ends in intervention counts as an error even though no exception was
        // raised.
        EXPECT_EQ(lote.Erros, 1);
        // The batch reports the full 1200 characters, while the row holds the text chosen for it.
        EXPECT_EQ(lote.UltimoErro, QString(1200, u'x'));
        ASSERT_EQ(executor->Trabalhadores.size(), 1);
        // The batch ran as FILA-1 but gives the regularisation a new worker name. The prefix is
        // what later lets its queries be counted as automatic.
        EXPECT_TRUE(executor->Trabalhadores.first().startsWith(u"AUTOREG-"));
        // The prefix takes 8 characters and leaves 28 for the unique part; 36 is also the longest
        // worker name the batch accepts.
        EXPECT_EQ(executor->Trabalhadores.first().size(), 36);
        EXPECT_EQ(executor->Operador, Kestro::Teste::OperadorFiscalTeste);
        EXPECT_EQ(EstadoPendencia(p.Venda.Pendencia), u"INTERVENCAO");
        EXPECT_EQ(UltimoErro(p.Venda.Pendencia), c.Esperado);
        const int segundos = FDados->SegundosAteProximaExecucao(p.Venda.Pendencia);
        // The next run is set 300 seconds ahead; the two seconds of slack cover the time between
        // the write and this reading.
        EXPECT_GE(segundos, 298);
        EXPECT_LE(segundos, 300);
        // The third case carries no mark and has queries left, so it is not expected to be shut
        // out.
        if (c.Esperado.startsWith(u"[AUTOREG] ")) {
            // Five minutes later automatic regularisation ignores the row.
            FDados->TornarDevida(p.Venda.Pendencia);
            EXPECT_TRUE(SelecionarEntradasFila(*FConexao, TerminalFiscalTeste).isEmpty());
        }
        // Keeps this row out of the next case's batch, which must process exactly one entry.
        FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set ESTADO = 'CONCLUIDA' where ID = :P"),
                    {{"P", p.Venda.Pendencia}});
    }
}

TEST_F(LoteFiscal, ArgumentosEEntradaDoOperador) {
    TGatewayRoteiro gateway;
    auto executor = Executor(gateway);
    // One fault in each pair: terminal 0, a blank worker, and a worker of 37 characters, one over
    // the limit. The init-captures copy the bound names because capturing structured bindings
    // directly is not portable before C++20.
    for (const auto& [terminal, trabalhador] :
         {std::pair{0, QStringLiteral("W")}, {3, QStringLiteral(" ")}, {3, QString(37, u'W')}})
        EXPECT_EQ(Falha([&, t = terminal, w = trabalhador] {
                      (void)TFilaFiscalFireDAC::Processar(FConexao, t, w, executor, {});
                  }),
                  u"Parametros da fila fiscal invalidos");
    {
        // The block ends this transaction, leaving the connection free for the operator's run
        // further down.
        BancoDados::TTransacao aberta = FConexao->IniciarTransacao();
        EXPECT_EQ(Falha([&] { (void)TFilaFiscalFireDAC::Processar(FConexao, 3, QStringLiteral("W"), executor, {}); }),
                  u"Fila exige conexao sem transacao");
    }

    const QUuid guid = QUuid::createUuid();
    EXPECT_EQ(Falha([&] { (void)IdentificarTrabalhadorOperador(0, guid); }),
              u"Operador obrigatorio para regularizacao fiscal");
    const QString operador = IdentificarTrabalhadorOperador(12, guid);
    // "OP12-" has 5 characters and the GUID in braces 38, together 43. The cut to 36 keeps the
    // first 31 characters of the GUID, so the operator's number is never the part lost.
    EXPECT_EQ(operador, (QStringLiteral("OP12-") + guid.toString(QUuid::WithBraces).toUpper()).left(36));
    EXPECT_EQ(operador.size(), 36);
    EXPECT_TRUE(TrabalhadorRegularizacaoAutomatica(NovoTrabalhadorRegularizacao()));
    EXPECT_FALSE(TrabalhadorRegularizacaoAutomatica(operador));

    // The operator's entry: a normal run with the GUID as worker, a
    // regularisation refused without an operator.
    const TVendaFiscalTeste v = Linha(0);
    gateway.Respostas.push_back(Autorizada());
    EXPECT_EQ(ExecutarVendaDaFila(FConexao, executor, v.Venda, guid, false, false, {}).Situacao, pnAutorizada);
    // The lease is cleared when the run ends, so the worker's name has to be looked up in the
    // attempts instead.
    EXPECT_EQ(FDados->Valor(QStringLiteral("select RESERVADA_POR from TB_PDV_FISCAL_PENDENCIA where ID = :P"),
                            {{"P", v.Pendencia}})
                  .ComoTexto(),
              QString());
    // The operator's normal run uses the bare GUID, without braces and in capitals, which is
    // exactly 36 characters.
    EXPECT_EQ(FDados->Valor(QStringLiteral("select max(TRABALHADOR) from TB_PDV_FISCAL_TENTATIVA")).ComoTexto(),
              guid.toString(QUuid::WithoutBraces).toUpper());
    // The operator is asked for through the callback, and an answer of 0 is refused.
    EXPECT_EQ(Falha([&] { (void)ExecutarVendaDaFila(FConexao, executor, v.Venda, guid, true, true, [] { return 0; }); }),
              u"Operador obrigatorio para regularizacao fiscal");
    auto soNormal = std::make_shared<TRegularizacaoTeste>(0);
    // The last flag is false, so the entry takes the normal run although this executor could also
    // regularise; the message can come from nowhere else.
    EXPECT_EQ(Falha([&] {
                  (void)ExecutarVendaDaFila(FConexao, std::shared_ptr<IExecutorFilaFiscal>(soNormal), v.Venda, guid,
                                            true, false, {});
              }),
              u"execucao normal inesperada");
}

// The cycle runs its steps in turn and joins their messages. A step that raises adds its class
// name and message to the text and does not stop the steps after it.
TEST(CicloFiscal, EtapasPorEstadoEFalhasAcumuladas) {
    struct TCaso {
        QString UF;
        bool FilaFalha;
        bool ComLegado;
        QString Esperado;
    };
    // A2 and Estoque belong to SC alone, in capitals or not: "sc" runs both, while SP and PR skip
    // them. In the last two cases the queue step fails, and the SC one still goes on to the state
    // steps.
    const TCaso casos[] = {
        {QStringLiteral("SP"), false, true, QStringLiteral("fila: 1 erro legado: aviso")},
        {QStringLiteral("sc"), false, true, QStringLiteral("fila: 1 erro A2: divergencia Estoque: EDocumentoFiscal: "
                                                          "sem saldo legado: aviso")},
        {QStringLiteral("SC"), true, false,
         QStringLiteral("EInvalidOpException: fila caiu A2: divergencia Estoque: EDocumentoFiscal: sem saldo")},
        {QStringLiteral("PR"), true, false, QStringLiteral("EInvalidOpException: fila caiu")},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.Esperado.toStdString());
        QStringList executadas;
        TEtapasCicloFiscal e;
        e.Fila = [&] {
            executadas << QStringLiteral("fila");
            if (c.FilaFalha)
                throw EInvalidOpException(QStringLiteral("fila caiu"));
            TResultadoLoteFiscal r;
            // The trailing space checks the joining: the expected texts have a single space before
            // the next part.
            r.UltimoErro = QStringLiteral("fila: 1 erro ");
            return r;
        };
        e.A2 = [&] {
            executadas << QStringLiteral("A2");
            return QStringLiteral("divergencia");
        };
        // The return type is written out because the body only throws, and the compiler would
        // otherwise deduce void.
        e.Estoque = [&]() -> QString {
            executadas << QStringLiteral("Estoque");
            throw EDocumentoFiscal(QStringLiteral("sem saldo"));
        };
        // When unset, the legacy step is skipped and adds nothing to the text.
        if (c.ComLegado)
            e.Legado = [&](const std::function<bool()>&) {
                executadas << QStringLiteral("legado");
                return QStringLiteral("legado: aviso");
            };
        EXPECT_EQ(ExecutarCicloFiscal(c.UF, {}, e), c.Esperado);
        EXPECT_EQ(executadas.contains(u"A2"), c.UF.toUpper() == u"SC");
    }
    // Stop requested: only the queue step.
    QStringList executadas;
    TEtapasCicloFiscal e;
    e.Fila = [&] {
        executadas << QStringLiteral("fila");
        return TResultadoLoteFiscal{};
    };
    e.A2 = e.Estoque = [&] {
        executadas << QStringLiteral("outra");
        return QString();
    };
    e.Legado = [&](const std::function<bool()>&) {
        executadas << QStringLiteral("outra");
        return QString();
    };
    // The stop question says yes from the start, yet the queue step runs. Nothing after it does,
    // and the text is empty because that step reported no error.
    EXPECT_EQ(ExecutarCicloFiscal(QStringLiteral("SC"), [] { return true; }, e), QString());
    EXPECT_EQ(executadas, QStringList{QStringLiteral("fila")});
    // The state files' steps of this version do nothing.
    EXPECT_EQ(EtapaConciliacaoA2Indisponivel()(), QString());
    EXPECT_EQ(EtapaEstoqueIndisponivel()(), QString());
}

// Decides whether the queue starts at all, with each question about the environment replaced by a
// value from the case.
TEST(CicloFiscal, CondicoesDeInicio) {
    struct TCaso {
        bool Ativo;
        QString Tipo;
        bool ValidacaoLocal;
        QString Variavel;
        bool Homologacao;
        bool Inicia;
    };
    // The type is compared without regard to case. A scheduler already active or another type
    // prevents the start. Under local validation both the variable "1" and homologation are
    // required: either one missing keeps the queue stopped, as the last three cases show.
    const TCaso casos[] = {
        {false, QStringLiteral("nfce"), false, {}, false, true},
        {true, QStringLiteral("NFCE"), false, {}, true, false},
        {false, QStringLiteral("NFISCAL"), false, {}, true, false},
        {false, QStringLiteral("NFCE"), true, {}, true, false},
        {false, QStringLiteral("NFCE"), true, QStringLiteral("1"), false, false},
        {false, QStringLiteral("NFCE"), true, QStringLiteral("1"), true, true},
    };
    for (const TCaso& c : casos) {
        QStringList ordem;
        TInicioFilaFiscal i;
        i.AgendadorAtivo = [&] { return c.Ativo; };
        i.TipoAplicativo = [&] { return c.Tipo; };
        i.ValidacaoLocal = [&] { return c.ValidacaoLocal; };
        i.VariavelValidacaoFila = [&] { return c.Variavel; };
        i.EmHomologacao = [&] { return c.Homologacao; };
        i.IniciarAgendador = [&] { ordem << QStringLiteral("agendador"); };
        i.IniciarTimerImpressao = [&] { ordem << QStringLiteral("timer"); };
        EXPECT_EQ(IniciarFilaFiscal(i), c.Inicia);
        // The scheduler comes before the print timer, and a refused start must run neither.
        const QStringList esperada =
            c.Inicia ? QStringList{QStringLiteral("agendador"), QStringLiteral("timer")} : QStringList{};
        EXPECT_EQ(ordem, esperada);
    }
    QStringList ordem;
    // Stopping goes the other way round: the timer first, then the scheduler.
    PararFilaFiscal([&] { ordem << QStringLiteral("timer"); }, [&] { ordem << QStringLiteral("agendador"); });
    EXPECT_EQ(ordem, (QStringList{QStringLiteral("timer"), QStringLiteral("agendador")}));
}

// Checks which optional steps run before the emission and what they are given. The emission is
// recorded as well, so an unwanted call to it would show in the list.
TEST_F(LoteFiscal, EtapasAutomaticasDaFabricaRecebemVendaTrabalhadorEOperador) {
    QStringList chamadas;
    TResultadoEtapaEmissaoFila data;
    // A step marked as handled ends the run with its own result, so neither the later steps nor
    // the emission follow.
    data.Tratada = true;
    data.Resultado.Situacao = pnIntervencao;
    data.Resultado.Mensagem = QStringLiteral("data regularizada");
    TExecutorFila executor(
        [&](const std::shared_ptr<BancoDados::TConexao>&) {
            TExecucaoFila x;
            x.Emitir = [&](const QString& venda, const QString&, bool, bool, bool, const TPrepararReassinaturaNFCe&) {
                chamadas << QStringLiteral("emitir ") + venda;
                return TResultadoProcessamentoNFCe{};
            };
            x.RegularizarData = [&](const QString& venda, const QString& trabalhador, int operador) {
                chamadas << QStringLiteral("data %1 %2 %3").arg(venda, trabalhador).arg(operador);
                return data;
            };
            x.RecalcularTotais = [&](const QString& venda) {
                chamadas << QStringLiteral("totais ") + venda;
                // A default result means not handled, so the run goes on to the conflict check.
                return TResultadoEtapaEmissaoFila{};
            };
            x.ConferirConflito = [&](const QString& venda, bool comConsulta) {
                chamadas << QStringLiteral("conflito %1 %2").arg(venda).arg(comConsulta);
                // True reports a conflict still pending, which turns the run into an intervention
                // instead of an emission.
                return true;
            };
            return x;
        },
        true);
    // A selected regularisation starts with the date step under its operator.
    EXPECT_EQ(executor.RegularizarSelecionada(FConexao, "V1", "OP9-T", 9).Mensagem, "data regularizada");
    // The automatic run: totals not handled, a pending conflict keeps the sale away from the emission.
    EXPECT_EQ(executor.Executar(FConexao, "V2", "FILA-T", false).Situacao, pnIntervencao);
    // The whole list is compared, so order and absence both count: no "emitir" for either sale.
    // The final 0 is the false passed as comConsulta in the automatic run.
    EXPECT_EQ(chamadas, (QStringList{"data V1 OP9-T 9", "totais V2", "conflito V2 0"}));
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
