/*
 * Runs a sending round by handing ExecutarRodadaEnvio a set of steps bound to one module instance.
 * The steps share two connections, which Verificar opens and the senders rely on, and one failure
 * flag that becomes the round's result. Coupons go through TEnvioCupons, while cash movements are
 * written here together with a receipt that lets a later round recognise them. In both cases
 * pending rows are first copied into memory, then sent one by one, so a failure is reported
 * against its own item. Status and last-send records are secondary: when they fail, the error is
 * logged and the result is unchanged.
 */
#include "backoffice/ModuloEnvio.h"

#include <QUuid>
#include <vector>

#include "backoffice/EnvioCupom.h"
#include "backoffice/StatusRetaguarda.h"
#include "foundation/config/ConfigFile.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/database/Conexao.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/startup/DadosTerminal.h"

namespace Kestro::PDV::IntegracaoRetaguarda {

using namespace Kestro::BancoDados;
using Infraestrutura::EDatabaseError;

// The settings are read when a callback is called, not when the environment is built.
TAmbienteEnvio TAmbienteEnvio::Programa() {
    TAmbienteEnvio a;
    a.NumeroTerminal = [] { return Configuracao::ConfigFile().PDV().NumeroTerminal(); };
    a.RegistrarLog = [](const QString& texto) { Infraestrutura::RegistrarLogDTX(texto); };
    a.RegistrarSincronizacao = [] { Configuracao::ConfigFile().Integracao().RegistrarSincronizacao(true); };
    return a;
}

QString LerIdentidadeInstalacao(TConexao& local) {
    TTransacao tx = local.IniciarTransacao(TOpcoesTransacao::Leitura());
    const QString id =
        tx.ConsultarValor(QStringLiteral("select ID_INSTALACAO from TB_PDV_INSTALACAO_RETAGUARDA where REGISTRO = 1"))
            .ComoTexto()
            .trimmed();
    tx.Confirmar();
    return id;
}

void GarantirIdentidadeInstalacao(TConexao& local) {
    TTransacao tx = local.IniciarTransacao();
    // The select over the single-row RDB$DATABASE yields one row or none, so an existing identity
    // is left alone and the GUID generated for this call is discarded. The stored form is 36
    // upper-case characters with hyphens.
    tx.Executar(QStringLiteral("insert into TB_PDV_INSTALACAO_RETAGUARDA (REGISTRO, ID_INSTALACAO) "
                               "select 1, :ID from RDB$DATABASE "
                               "where not exists (select 1 from TB_PDV_INSTALACAO_RETAGUARDA where REGISTRO = 1)"),
                {{"ID", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()}});
    tx.Confirmar();
}

namespace {

// The identity is part of the key under which cash receipts are stored and looked up, so sending
// stops here rather than going on with an empty one.
QString Instalacao(TConexao& local) {
    const QString id = LerIdentidadeInstalacao(local);
    if (id.isEmpty()) throw EDatabaseError(QStringLiteral("Identidade da instalacao nao encontrada."));
    return id;
}

} // namespace

TDtmEnviarDadosIntegracao::TDtmEnviarDadosIntegracao(TAmbienteEnvio ambiente) : FAmbiente(std::move(ambiente)) {}

TDtmEnviarDadosIntegracao::~TDtmEnviarDadosIntegracao() = default;

bool TDtmEnviarDadosIntegracao::SincronizarRetaguarda(const TCapturarParametros& capturarParametros,
                                                      TAmbienteEnvio ambiente) {
    TDtmEnviarDadosIntegracao modulo(std::move(ambiente));
    return modulo.SincronizarDadosAutomacao(capturarParametros);
}

void TDtmEnviarDadosIntegracao::Log(const QString& texto) const {
    if (FAmbiente.RegistrarLog) FAmbiente.RegistrarLog(texto);
}

// The flag is reset at the start and read after the steps, so the result covers this round alone.
// A failed check, coupon or cash movement turns it false.
bool TDtmEnviarDadosIntegracao::SincronizarDadosAutomacao(const TCapturarParametros& capturarParametros) {
    TParametrosConexao local;
    local.ConjuntoCaracteres = QStringLiteral("WIN1252");
    // The second argument tells the callback which database is meant: false for the local one,
    // true for the back office. The character sets are assigned beforehand, and the statement
    // limit is filled in afterwards only if the callback left none.
    capturarParametros(local, false);
    TParametrosConexao remoto;
    remoto.ConjuntoCaracteres = QStringLiteral("ISO8859_1");
    capturarParametros(remoto, true);
    // A statement held by a lock on the back office must not hold the round.
    if (remoto.TempoLimiteComandoMs <= 0) remoto.TempoLimiteComandoMs = FAmbiente.TempoLimiteComandoMs;
    FLocal = std::make_unique<TConexao>(local);
    FRemoto = std::make_unique<TConexao>(remoto);
    FEnvioComFalha = false;
    // The steps capture `this` and use the connections created just above, so those must exist
    // before the round starts.
    TPassosRodadaEnvio passos;
    passos.Verificar = [this] { Verificar(); };
    passos.EnviarCupons = [this] { EnviarCuponsFiscais(); };
    passos.EnviarMovimentos = [this] { EnviarMovimentosCaixa(); };
    passos.EnvioComFalha = [this] { return FEnvioComFalha; };
    passos.LocalConectada = [this] { return FLocal->Aberta(); };
    passos.RegistrarVerificacao = [this](bool sucesso) { RegistrarVerificacao(sucesso); };
    // Receives failures that the senders did not handle themselves, and marks the round as failed
    // as well as logging.
    passos.RegistrarFalha = [this](const QString& m) {
        FEnvioComFalha = true;
        Log(QStringLiteral("Verificacao da retaguarda falhou: ") + m);
    };
    ExecutarRodadaEnvio(passos);
    const bool sucesso = !FEnvioComFalha;
    FRemoto->Fechar();
    FLocal->Fechar();
    return sucesso;
}

// The local database is opened first, so it is available and has its identity even when the back
// office cannot be reached. The trivial select shows that the back office answers a statement,
// beyond accepting the connection.
void TDtmEnviarDadosIntegracao::Verificar() {
    FLocal->Abrir();
    if (FAmbiente.GarantirIdentidade) GarantirIdentidadeInstalacao(*FLocal);
    FRemoto->Abrir();
    TTransacao tx = FRemoto->IniciarTransacao(TOpcoesTransacao::Leitura());
    (void)tx.ConsultarValor(QStringLiteral("select 1 from RDB$DATABASE"));
    tx.Confirmar();
}

void TDtmEnviarDadosIntegracao::EnviarCuponsFiscais() {
    // Declared outside the try so that the catch can still roll back; it is null there if the
    // parameters or the identity could not be read.
    std::unique_ptr<TEnvioCupons> envio;
    try {
        const TParametrosFinanceirosCupom financeiro = LerParametrosFinanceiros(*FRemoto);
        const QString instalacao = Instalacao(*FLocal);
        envio = std::make_unique<TEnvioCupons>(*FLocal, *FRemoto, instalacao, financeiro);
        envio->Tempos = FAmbiente.Tempos;
        envio->AoConfirmar = [this] { RegistrarUltimoEnvio(); };
        std::vector<TRegistro> cupons;
        {
            // The rows are copied and the read transaction ended before sending begins, so no
            // cursor stays open on the local database while coupons are being sent and confirmed.
            TTransacao tx = FLocal->IniciarTransacao(TOpcoesTransacao::Leitura());
            TResultado r = tx.Consultar(SqlCuponsPendentes());
            while (r.Proximo())
                cupons.emplace_back(r);
            tx.Confirmar();
        }
        for (const TRegistro& cupom : cupons) {
            const QString venda = cupom.Texto("ID_VENDA_RETAGUARDA");
            // Each coupon gets its own undo and failure report, with the sale named in the log.
            // The outer catch is for what goes wrong around the loop, such as reading the
            // parameters or the pending list.
            ExecutarComDesfazer([&] { envio->EnviarCupomFiscal(cupom); }, [&] { envio->Desfazer(); },
                                [&](const QString& m) {
                                    FEnvioComFalha = true;
                                    Log(QStringLiteral("Falha no envio da venda ") + venda + QStringLiteral(": ") + m);
                                });
        }
    } catch (const std::exception& e) {
        if (envio) envio->Desfazer();
        FEnvioComFalha = true;
        Log(QStringLiteral("ERRO \"EnviarCuponsFiscais\": ") + MensagemExcecao(e));
    }
}

// Errors raised before the loop, such as a missing identity, leave this method for its caller to
// handle; those of a single movement are dealt with inside the loop.
void TDtmEnviarDadosIntegracao::EnviarMovimentosCaixa() {
    const QString instalacao = Instalacao(*FLocal);
    // Built once and executed again for each movement, on that movement's transaction.
    TComando inserir(*FRemoto,
                     QStringLiteral("insert into TBCAIXAPDV (CXP_TIPO, CXP_IDFINALIZADORA, CXP_ECF, CXP_DATA, "
                                    "CXP_VALOR, CXP_OBSERVACAO) values (:TIPO, :FINALIZADORA, :ECF, :DATA, "
                                    ":VALOR, :OBS) returning CXP_IDCAIXAPDV"));
    std::vector<TRegistro> movimentos;
    {
        TTransacao tx = FLocal->IniciarTransacao(TOpcoesTransacao::Leitura());
        TResultado r =
            tx.Consultar(QStringLiteral("select ECF, DTHR_IMPRESSAO, TIPO, ID_FINALIZADORA, VALOR from TB_CAIXA "
                                        "where SINCRONIZADO = 'N' and TIPO in ('SG', 'SP') "
                                        "order by DTHR_IMPRESSAO, ECF"));
        while (r.Proximo())
            movimentos.emplace_back(r);
        tx.Confirmar();
    }
    for (const TRegistro& m : movimentos) {
        const int terminal = m.Inteiro("ECF");
        const QDateTime ocorridaEm = m.DataHora("DTHR_IMPRESSAO");
        // Declared outside the lambdas because the begin, check, write, commit and undo steps must
        // all work on this same transaction.
        TTransacao tx;
        ExecutarComDesfazer(
            [&] {
                EnviarSemDuplicar(
                    [&] { tx = FRemoto->IniciarTransacao(TOpcoesTransacao::Padrao()); },
                    [&] {
                        // max() over no rows still returns one row, holding null, so null means no
                        // receipt. A movement committed in an earlier round whose local mark was
                        // never written has a receipt and gives true here, which tells
                        // EnviarSemDuplicar that it is already there.
                        return !tx.ConsultarValor(QStringLiteral("select max(ID_CAIXAPDV) from TB_PDV_CAIXA_RECIBO "
                                                                 "where ID_INSTALACAO = :I and TERMINAL = :T "
                                                                 "and OCORRIDA_EM = :O"),
                                                  {{"I", instalacao}, {"T", terminal}, {"O", ocorridaEm}})
                                    .Nulo();
                    },
                    [&] {
                        const TMovimentoCaixaRetaguarda mapa = MapearMovimentoCaixa(m.Texto("TIPO"), ocorridaEm);
                        inserir.Definir(QStringLiteral("TIPO"), mapa.Tipo);
                        inserir.Definir(QStringLiteral("FINALIZADORA"), m.Valor("ID_FINALIZADORA"));
                        inserir.Definir(QStringLiteral("ECF"), terminal);
                        inserir.Definir(QStringLiteral("DATA"), mapa.Data);
                        inserir.Definir(QStringLiteral("VALOR"), m.Moeda("VALOR"));
                        inserir.Definir(QStringLiteral("OBS"), mapa.Observacao);
                        inserir.Executar(tx);
                        // The receipt goes into the same transaction as the movement, so both are
                        // stored or neither is. It links installation, terminal and instant to the
                        // id returned by the insert above.
                        tx.Executar(QStringLiteral("insert into TB_PDV_CAIXA_RECIBO (ID_INSTALACAO, TERMINAL, "
                                                   "OCORRIDA_EM, ID_CAIXAPDV) values (:I, :T, :O, :ID)"),
                                    {{"I", instalacao},
                                     {"T", terminal},
                                     {"O", ocorridaEm},
                                     {"ID", inserir.Retorno().Inteiro(0)}});
                        // At this point both rows are written but not yet committed.
                        PontoFalha(PassoCaixaGravado);
                    },
                    [&] { tx.Confirmar(); },
                    [&] {
                        // The local mark comes after the back-office commit. Marking first would
                        // lose the movement if that commit then failed, since the selection takes
                        // only rows still at 'N'. Terminal and instant identify the movement here
                        // as they do in the receipt.
                        TTransacao local = FLocal->IniciarTransacao();
                        local.Executar(QStringLiteral("update TB_CAIXA set SINCRONIZADO = 'S' "
                                                      "where ECF = :ECF and DTHR_IMPRESSAO = :O"),
                                       {{"ECF", terminal}, {"O", ocorridaEm}});
                        local.Confirmar();
                        RegistrarUltimoEnvio();
                    });
            },
            [&] {
                // The transaction may never have started, or may already be committed when the
                // local mark fails. In the latter case the back-office rows stay, and the receipt
                // covers the next attempt.
                if (tx.Ativa()) tx.Desfazer();
            },
            [&](const QString& mensagem) {
                FEnvioComFalha = true;
                Log(QStringLiteral("Movimento de caixa pendente: ") + mensagem);
            });
    }
}

// A failure to write the status is only logged, so it does not change the round's result. Terminal
// 0 is recorded when the environment gives no terminal callback.
void TDtmEnviarDadosIntegracao::RegistrarVerificacao(bool sucesso) {
    try {
        RegistrarVerificacaoRetaguarda(*FLocal, FAmbiente.NumeroTerminal ? FAmbiente.NumeroTerminal() : 0, true,
                                       sucesso);
    } catch (const std::exception& e) {
        Log(QStringLiteral("Falha ao registrar verificacao da retaguarda: ") + MensagemExcecao(e));
    }
}

// Runs after an item is confirmed on both sides. An exception escaping from here would make an
// item already sent be reported as failed, so it ends in the log.
void TDtmEnviarDadosIntegracao::RegistrarUltimoEnvio() {
    try {
        if (FAmbiente.RegistrarSincronizacao) FAmbiente.RegistrarSincronizacao();
    } catch (const std::exception& e) {
        Log(QStringLiteral("Falha ao registrar o ultimo envio: ") + MensagemExcecao(e));
    }
}

} // namespace Kestro::PDV::IntegracaoRetaguarda
