/*
 * Brings the database to the version this executable requires: it runs the pending UP*.SQL scripts
 * in name order, completes the schema and then confirms the version. VerificarVersaoEAtualizar
 * does this for the configured database, and AtualizarBancoNovo points the same steps at another
 * one through FBancoNovo. The steps share the connection FConexao and the line buffer
 * FLogAtualizacao, which is written to a daily log after the connection closes. Configurar must
 * come before a connection is opened, except while FBancoNovo is set.
 */
#include "foundation/migrations/AtualizacaoBanco.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "foundation/config/ModoValidacaoLocal.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/database/ErroBanco.h"
#include "foundation/database/Transacao.h"
#include "foundation/log/ArquivoLog.h"
#include "foundation/log/DiretoriosAplicativo.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/migrations/CompletarEsquema.h"
#include "foundation/migrations/ExecutorMigracoes.h"
#include "foundation/startup/ConexaoLocal.h"

namespace Kestro::PDV::Composicao {

using namespace Kestro::BancoDados;
using Infraestrutura::GravarArquivoLog;
using Infraestrutura::RegistrarLogPDV;

namespace {



// Characters 3 to 6 of the file name: the version the script brings the database to.
int VersaoDoArquivo(const QString& nome) {
    bool ok = false;
    // "UP0123.SQL" gives 123. The four characters must all belong to the number: "UP12.SQL" yields
    // "12.S" and throws, as does "UPDATE.SQL", although the UP*.SQL filter lets both through.
    const int versao = nome.mid(2, 4).toInt(&ok);
    if (!ok) throw Kestro::EConvertError(QStringLiteral("Versao invalida no nome do script %1").arg(nome));
    return versao;
}

// The default for FPortas.EncerrarFatal. std::exit does not unwind the stack, so destructors of
// the callers' local objects do not run.
void EncerrarProcesso(const QString& mensagem) {
    RegistrarLogPDV(mensagem);
    std::fprintf(stderr, "%s\n", mensagem.toUtf8().constData());
    std::fflush(stderr);
    std::exit(1);
}

} // namespace

QString NomeLogAtualizacao(const QDate& data, const QString& pastaLog) {
    const QString pasta = pastaLog.isEmpty() ? Infraestrutura::DiretorioLogPDV() : pastaLog;
    return Infraestrutura::ComBarraFinal(pasta) + QStringLiteral("ATUBD_") + data.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".LOG");
}

// Fills in only the ports that were left empty, so a caller can replace the script folder or the
// fatal exit. Other empty ports are dealt with where they are used.
TDtmBancoDadosAtualizacao::TDtmBancoDadosAtualizacao(TPortasAtualizacaoBanco portas) : FPortas(std::move(portas)) {
    if (FPortas.PastaScripts.isEmpty()) FPortas.PastaScripts = Infraestrutura::DiretorioAplicativoPDV() + QStringLiteral("SCRIPTS");
    if (!FPortas.EncerrarFatal) FPortas.EncerrarFatal = EncerrarProcesso;
}

// The backup thread uses this object, so it must finish before the members are destroyed.
TDtmBancoDadosAtualizacao::~TDtmBancoDadosAtualizacao() { AguardarBackup(); }

void TDtmBancoDadosAtualizacao::Configurar(Configuracao::TConfigFile_Conexao& conexao,
                                           Configuracao::TConfigFile_Backup& backup) {
    // Only the addresses are kept: both configurations must outlive this object, including its
    // backup thread.
    FConfigConexao = &conexao;
    FConfigBackup = &backup;
}

TParametrosConexao TDtmBancoDadosAtualizacao::Parametros() const {
    // A new database takes precedence and needs no configuration; its parameters are returned as
    // given, without the path checks below.
    if (FBancoNovo) return *FBancoNovo;
    if (!FConfigConexao) throw Kestro::EInvalidOpException(QStringLiteral("Atualizacao do banco nao configurada"));
    // An empty path is the default database beside the executable, checked below.
    if (!FConfigConexao->Caminho().isEmpty()) Infraestrutura::ValidarCaminhoBancoValidacao(FConfigConexao->Caminho());
    const auto endereco = Infraestrutura::EnderecoBancoLocal(*FConfigConexao, FPortas.PastaAplicacao);
    // Covers the case skipped above: with an empty configured path, the address that was worked
    // out is what gets validated.
    if (endereco.Padrao) Infraestrutura::ValidarCaminhoBancoValidacao(endereco.Caminho);
    return Infraestrutura::ParametrosConexao(endereco, *FConfigConexao);
}

QDateTime TDtmBancoDadosAtualizacao::Agora() const {
    return FPortas.Agora ? FPortas.Agora() : Kestro::Relogio::Agora();
}

void TDtmBancoDadosAtualizacao::AbrirConexao() {
    // An open connection is reused whatever Parametros would now return, so switching to another
    // database requires closing it first.
    if (FConexao && FConexao->Aberta()) return;
    FConexao = std::make_unique<TConexao>(Parametros());
    FConexao->Abrir();
}

void TDtmBancoDadosAtualizacao::FecharConexao() {
    if (!FConexao) return;
    try {
        FConexao->Fechar();
    } catch (const std::exception&) {
        // A connection that cannot be closed cleanly is dropped all the same.
    }
}

// Reads the version from TB_CONTROLE, creating the table with version 0 if it is missing. With no
// open connection it does not connect but returns the last version read, so callers that need the
// current value open one first.
int TDtmBancoDadosAtualizacao::GetVersaoAtualBD() {
    if (!FConexao || !FConexao->Aberta()) return FVersaoAtualBD;
    const auto existe = [this] {
        // Every call starts its own transaction, so the second check, after a failed create, can
        // see a table that another terminal has committed meanwhile.
        TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
        const bool r = tx.ConsultarRegistro(QStringLiteral("select 1 from RDB$RELATIONS "
                                                           "where upper(trim(RDB$RELATION_NAME)) = 'TB_CONTROLE'"))
                           .has_value();
        tx.Confirmar();
        return r;
    };
    if (!existe()) {
        try {
            // The table is committed in a transaction of its own, because Firebird does not let
            // the transaction that creates a table insert into it.
            TTransacao ddl = FConexao->IniciarTransacao();
            ddl.Executar(QStringLiteral("create table TB_CONTROLE (VERSAO_BANCO integer)"));
            ddl.Confirmar();
            TTransacao tx = FConexao->IniciarTransacao();
            // RDB$DATABASE has exactly one row, so this inserts a single 0, or nothing if
            // TB_CONTROLE already has a row.
            tx.Executar(QStringLiteral("insert into TB_CONTROLE (VERSAO_BANCO) "
                                       "select 0 from RDB$DATABASE where not exists (select 1 from TB_CONTROLE)"));
            tx.Confirmar();
        } catch (const EBancoDados&) {
            // Another terminal created it at the same moment.
            if (!existe()) throw;
        }
    }
    TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
    // Also refreshes the cached value returned while the connection is closed.
    FVersaoAtualBD = tx.ConsultarValor(QStringLiteral("select VERSAO_BANCO from TB_CONTROLE")).ComoInteiro();
    tx.Confirmar();
    return FVersaoAtualBD;
}

void TDtmBancoDadosAtualizacao::ScriptConsolePut(TTipoSaidaScript tipo, const QString& mensagem) {
    if (tipo == TTipoSaidaScript::Informacao) return;
    RegistrarAtualizacao(mensagem.trimmed());
    // A blank line sets each error or command apart from what follows in the log.
    if (tipo == TTipoSaidaScript::Erro || tipo == TTipoSaidaScript::Comando) FLogAtualizacao << QString();
}

void TDtmBancoDadosAtualizacao::RegistrarAtualizacao(const QString& texto) {
    FLogAtualizacao << Agora().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(" - ") + texto;
}

// An empty buffer creates no file. The buffer is not cleared here; AtualizarBancoNovo and
// ExecutarImportacao do that themselves.
void TDtmBancoDadosAtualizacao::GravarLogAtualizacao() {
    if (FLogAtualizacao.isEmpty()) return;
    try {
        GravarArquivoLog(NomeLogAtualizacao(Agora().date(), FPortas.PastaLog),
                         FLogAtualizacao.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    } catch (const std::exception& e) {
        // The database is what matters here; the general log keeps the trace.
        RegistrarLogPDV(QStringLiteral("Falha ao gravar o log de atualizacao do banco: ") + MensagemExcecao(e));
    }
}

// Scripts below PrimeiraVersaoProtegida run statement by statement and carry on after errors. From
// that version on, the step goes through ExecutarScriptVersao, with a wait if another terminal
// holds the lock.
void TDtmBancoDadosAtualizacao::AplicarScript(const QString& arquivo, int versao) {
    const auto console = [this](TTipoSaidaScript tipo, const QString& m) { ScriptConsolePut(tipo, m); };
    if (versao < PrimeiraVersaoProtegida) {
        TOpcoesScript opcoes;
        opcoes.PararNoPrimeiroErro = false;
        opcoes.AutoDDL = true;
        opcoes.AoEscrever = console;
        const QString pastaSpool = FPortas.PastaLog.isEmpty() ? Infraestrutura::DiretorioLogPDV() : FPortas.PastaLog;
        QDir().mkpath(pastaSpool);
        opcoes.ArquivoSpool = Infraestrutura::ComBarraFinal(pastaSpool) + QStringLiteral("AtualizacaoLog.txt");
        // Removes the spool left by an earlier script, since all of them use the same file name.
        QFile::remove(opcoes.ArquivoSpool);
        // Failing statements are on the console (and in the log); the version check decides.
        (void)TExecutorScript(opcoes).Executar(*FConexao, LerArquivoScript(arquivo), QFileInfo(arquivo).fileName());
        return;
    }
    // The step is given both ends: a script for version 58 is run as 57 to 58.
    AguardandoOutraAtualizacao(
        [&] { Infraestrutura::ExecutarScriptVersao(FConexao.get(), arquivo, versao - 1, versao, console); });
}

// Repeats passo from the beginning after each lock conflict, so passo must be able to run again
// after a failed attempt. Any other error goes straight to the caller.
void TDtmBancoDadosAtualizacao::AguardandoOutraAtualizacao(const std::function<void()>& passo) {
    // Another terminal running the same step holds the version row: wait for
    // it to finish instead of failing this start-up, then find the step done.
    QElapsedTimer espera;
    espera.start();
    bool avisado = false;
    for (;;) {
        try {
            passo();
            return;
        } catch (const EBancoDados& e) {
            // The limit counts from the first attempt and is checked only after a failure. With a
            // limit of 1000 ms, a conflict at 900 still sleeps 200 and tries once more, so the
            // total wait can exceed the limit.
            if (!e.ConflitoBloqueio() || espera.elapsed() >= FPortas.EsperaOutraAtualizacaoMs) throw;
            if (!avisado) RegistrarAtualizacao(QStringLiteral("Aguardando outra atualizacao do banco em andamento..."));
            avisado = true;
            QThread::msleep(200);
        }
    }
}

// Sorts the scripts into those below PrimeiraVersaoProtegida and the one for VersaoBancoExigida;
// other versions are ignored. If no file has the required version, passo stays empty. The files
// are read once, before the wait loop, so retries work on the same text.
void TDtmBancoDadosAtualizacao::CompletarEsquemaExigido(const QFileInfoList& arquivos) {
    std::vector<TScriptSql> legados;
    TScriptSql passo;
    for (const QFileInfo& info : arquivos) {
        const int versao = VersaoDoArquivo(info.fileName());
        if (versao < PrimeiraVersaoProtegida)
            legados.push_back({info.fileName(), LerArquivoScript(info.absoluteFilePath())});
        else if (versao == VersaoBancoExigida)
            passo = {info.fileName(), LerArquivoScript(info.absoluteFilePath())};
    }
    AguardandoOutraAtualizacao([&] {
        Infraestrutura::CompletarEsquema(*FConexao, legados, passo,
                                         [this](const QString& t) { RegistrarAtualizacao(t); });
    });
}

// If a script step throws, the confirmation is not reached and the caller gets the original error.
void TDtmBancoDadosAtualizacao::VerificarVersaoEAtualizar() {
    AplicarScriptsPendentes();
    if (FPortas.InformarStatus)
        FPortas.InformarStatus(QStringLiteral("Confirmando a versão %1 do banco...").arg(VersaoBancoExigida), 0);
    VerificarVersaoSuportadaBancoDados();
}

void TDtmBancoDadosAtualizacao::AtualizarBancoNovo(const TParametrosConexao& banco) {
    // The old connection has to go before FBancoNovo takes effect, or AbrirConexao would keep
    // using it.
    FecharConexao();
    FConexao.reset();
    FBancoNovo = banco;
    // Restores the configured database on every way out, exceptions included, so later calls do
    // not keep working on the new one.
    struct TRestaurar {
        TDtmBancoDadosAtualizacao& M;
        ~TRestaurar() {
            M.FecharConexao();
            M.FConexao.reset();
            M.FBancoNovo.reset();
            M.FLogAtualizacao.clear(); // already in the update log file
        }
    } restaurar{*this};
    AplicarScriptsPendentes();
    // The previous step closed the connection. Without reopening it, GetVersaoAtualBD would return
    // the cached version instead of reading the database.
    AbrirConexao();
    const int versao = GetVersaoAtualBD();
    if (versao != VersaoBancoExigida)
        throw EVersaoBancoNaoSuportada(QStringLiteral("Os scripts de %1 levaram o banco novo à versão %2; este executável exige %3.")
                                           .arg(QDir::toNativeSeparators(FPortas.PastaScripts))
                                           .arg(versao)
                                           .arg(VersaoBancoExigida));
}

void TDtmBancoDadosAtualizacao::AplicarScriptsPendentes() {
    const auto status = [this](const QString& texto) {
        if (FPortas.InformarStatus) FPortas.InformarStatus(texto, 0);
    };
    status(QStringLiteral("Abrindo conexão para verificar a versão do banco..."));
    // Holds the error until the connection is closed and the log written, so the log also contains
    // the failure; it is rethrown at the end.
    std::exception_ptr falha;
    try {
        AbrirConexao();
        status(QStringLiteral("Verificando versões e scripts do banco..."));
        QDir pasta(FPortas.PastaScripts);
        pasta.setNameFilters({QStringLiteral("UP*.SQL")});
        pasta.setFilter(QDir::Files);
        QFileInfoList arquivos = pasta.entryInfoList();
        // The version sits at a fixed place in four characters, so with the usual zero-padded
        // names this order is also version order.
        std::sort(arquivos.begin(), arquivos.end(), [](const QFileInfo& a, const QFileInfo& b) {
            return a.fileName().compare(b.fileName(), Qt::CaseInsensitive) < 0;
        });
        for (const QFileInfo& info : arquivos) {
            // Read again for each file because the previous script may have moved it. From version
            // 10, script 10 is skipped, 11 runs, and 12 is then compared with 11. Scripts above
            // VersaoBancoExigida are left alone.
            const int atual = GetVersaoAtualBD();
            const int versao = VersaoDoArquivo(info.fileName());
            if (atual < versao && versao <= VersaoBancoExigida && QFileInfo::exists(info.absoluteFilePath())) {
                status(QStringLiteral("Atualizando o banco de %1 para %2 (%3)...").arg(atual).arg(versao).arg(info.fileName()));
                AplicarScript(info.absoluteFilePath(), versao);
            }
        }
        // Runs even when no script was pending. At any other version the schema is left as it is,
        // and the callers' version check reports the mismatch.
        if (GetVersaoAtualBD() == VersaoBancoExigida) {
            status(QStringLiteral("Conferindo o esquema do banco..."));
            CompletarEsquemaExigido(arquivos);
        }
    } catch (const std::exception& e) {
        falha = std::current_exception();
        RegistrarAtualizacao(QStringLiteral("ERRO: ") + MensagemExcecao(e));
    }
    FecharConexao();
    GravarLogAtualizacao();
    if (falha) std::rethrow_exception(falha);
}

// The connection is closed on every path before anything is reported, since the default
// EncerrarFatal does not return.
void TDtmBancoDadosAtualizacao::VerificarVersaoSuportadaBancoDados() {
    int versao = 0;
    try {
        AbrirConexao();
        versao = GetVersaoAtualBD();
    } catch (...) {
        FecharConexao();
        throw;
    }
    FecharConexao();
    if (versao == VersaoBancoExigida) return;
    const QString mensagem = QString::fromUtf8(MensagemVersaoNaoSuportada);
    RegistrarLogPDV(QStringLiteral("Banco na versao %1; este executavel exige %2").arg(versao).arg(VersaoBancoExigida));
    FPortas.EncerrarFatal(mensagem);
    // Reached only when a supplied EncerrarFatal returns; the exception then keeps start-up from
    // going on with the wrong version.
    throw EVersaoBancoNaoSuportada(mensagem);
}

// Runs the caller's import with a script executor whose output goes to the update log. Errors are
// not passed on: the exception message goes to the log file and the method returns normally. The
// connection stays open afterwards.
void TDtmBancoDadosAtualizacao::ExecutarImportacao(const TImportacao& importar) {
    FLogAtualizacao.clear();
    // Named before the import starts, so a failure after midnight is still logged under the day it
    // began.
    const QString arquivo = NomeLogAtualizacao(Agora().date(), FPortas.PastaLog);
    try {
        if (!FConexao || !FConexao->Aberta()) AbrirConexao();
        TOpcoesScript opcoes;
        opcoes.AoEscrever = [this](TTipoSaidaScript tipo, const QString& m) { ScriptConsolePut(tipo, m); };
        TExecutorScript script(opcoes);
        importar(script, *FConexao);
    } catch (const std::exception& e) {
        try {
            GravarArquivoLog(arquivo, MensagemExcecao(e) + QStringLiteral("\r\n"));
        } catch (const std::exception& l) {
            RegistrarLogPDV(QStringLiteral("Falha ao gravar o log de importacao: ") + MensagemExcecao(l));
        }
        return;
    }
    GravarLogAtualizacao();
}

} // namespace Kestro::PDV::Composicao
