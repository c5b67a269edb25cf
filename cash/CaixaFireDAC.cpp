/*
 * Stores cash operations and tracks the printing of their receipts. A registration validates the
 * request, freezes it as a signed snapshot in TB_PDV_CAIXA and copies its lines into the legacy
 * tables; Carregar goes the other way and rejects a row that no longer agrees with its snapshot.
 * Printing follows two paths: receipts of type 'NF' must be reserved, printed and concluded with
 * the token of that reservation, while the other types just have their result recorded. Methods
 * that write open their own transaction, except RegistrarNaTransacao, which joins the caller's and
 * leaves the commit to it.
 */
#include "cash/CaixaFireDAC.h"
#include "foundation/core/PontoFalha.h"

#include "cash/internal/SnapshotCaixa.h"
#include "cash/internal/TransacaoCaixa.h"
#include "foundation/core/Hash.h"
#include "foundation/core/Identificador.h"
#include "foundation/core/RelogioPrograma.h"

namespace Kestro::PDV::Caixa {

using namespace BancoDados;

namespace {

constexpr int LimiteErro = 500;

// Used both to store a note and to compare with a stored one, so that a note longer than the limit
// still equals its saved form.
QString TextoErro(const QString& erro) { return erro.left(LimiteErro); }
// An empty note is stored as null; both read back as an empty text.
TValor ValorErro(const QString& erro) { return erro.isEmpty() ? TValor() : TValor(TextoErro(erro)); }

// Legacy shift movement kind of an operation.
QString TipoMovimentoTurno(TTipoOperacaoCaixa tipo) {
    // This code goes only to TB_CAIXA_TURNO_MOVIMENTO; TB_CAIXA and TB_PDV_CAIXA take
    // CodigoTipoOperacao instead. A customer receipt leaves the switch and gets the "R" below it.
    switch (tipo) {
        case TTipoOperacaoCaixa::ocSangria:
            return QStringLiteral("S");
        case TTipoOperacaoCaixa::ocSuprimento:
            return QStringLiteral("P");
        case TTipoOperacaoCaixa::ocRecebimentoCliente:
            break;
    }
    return QStringLiteral("R");
}

} // namespace

TArmazenamentoCaixaFireDAC::TArmazenamentoCaixaFireDAC(std::shared_ptr<TConexao> Conexao, TRelogioCaixa Agora)
    : FConexao(std::move(Conexao)), FAgora(std::move(Agora)) {
    if (!FConexao) throw EArgumentNilException(QStringLiteral("Conexao"));
    if (!FAgora) FAgora = [] { return Kestro::Relogio::Agora(); };
}

TTransacao TArmazenamentoCaixaFireDAC::TransacaoPropria() {
    return Interno::TransacaoPropria(*FConexao, QStringLiteral("Caixa exige transacao propria"));
}

// The operation returned has been read back inside the transaction, before the commit. The invalid
// date passed on means the terminal's open day, so a closed day refuses the registration.
TOperacaoCaixa TArmazenamentoCaixaFireDAC::Registrar(const TPedidoOperacaoCaixa& Pedido) {
    TTransacao tx = TransacaoPropria();
    TOperacaoCaixa operacao = RegistrarNaTransacao(tx, Pedido, QDate());
    tx.Confirmar();
    PontoFalha("caixa.operacao.registrada");
    return operacao;
}

// The order matters: the terminal lock comes before the key lookup, so that two equal commands on
// one terminal cannot both insert, and all checks come before the first insert. The caller must
// commit; until then neither the operation nor its legacy lines are final.
TOperacaoCaixa TArmazenamentoCaixaFireDAC::RegistrarNaTransacao(TTransacao& tx, const TPedidoOperacaoCaixa& p,
                                                               const QDate& DataMovimento) {
    ValidarPedidoOperacaoCaixa(p);
    const QString snapshot = Interno::SnapshotOperacao(p);
    // The hash is taken over the very text stored in DADOS_HISTORICOS, which lets Carregar verify
    // it later.
    const QString assinatura = Sha256Hex(snapshot);
    if (!tx.Ativa()) throw EInvalidOpException(QStringLiteral("Transacao de caixa ausente"));
    Interno::TravarTerminal(tx, p.Terminal, QStringLiteral("Terminal de caixa nao cadastrado"));

    // A repeat returns here, ahead of the shift and day checks, so it still succeeds once the
    // shift or the day has closed. Nothing is written a second time.
    if (const auto existente = tx.ConsultarRegistro(
            QStringLiteral("select ID, ASSINATURA from TB_PDV_CAIXA where CHAVE_COMANDO = :K"), {{"K", p.Chave}})) {
        if (existente->Texto("ASSINATURA") != assinatura)
            throw EConflitoCaixa(QStringLiteral("Comando de caixa reutilizado com outros dados"));
        return Carregar(tx, existente->Texto("ID"));
    }

    // Turno 0 means an operation outside any shift. Otherwise the row lock keeps the shift from
    // being closed before this transaction ends.
    if (p.Turno > 0) {
        const auto turno = tx.ConsultarRegistro(
            QStringLiteral("select CAIXA_ID, DTHR_FECHAMENTO from TB_CAIXA_TURNO where ID = :T with lock"),
            {{"T", p.Turno}});
        if (!turno || !turno->Nulo("DTHR_FECHAMENTO") || turno->Inteiro("CAIXA_ID") != p.Terminal)
            throw EArgumentException(QStringLiteral("Turno indisponivel para a movimentacao"));
    }

    QDate movimento = DataMovimento;
    // A valid date from the caller skips the open-day check and the lock on the movement row
    // altogether; the caller then answers for the day.
    if (!movimento.isValid()) {
        const auto dia = tx.ConsultarRegistro(QStringLiteral("select DATA_ATUAL, DIA_ABERTO from TB_ECF_MOVIMENTO "
                                                             "where ID_MOVIMENTO = :T with lock"),
                                              {{"T", p.Terminal}});
        if (!dia || !Interno::FlagAberto(*dia, "DIA_ABERTO"))
            throw EInvalidOpException(QStringLiteral("Abra o dia antes da movimentacao de caixa"));
        movimento = dia->Data("DATA_ATUAL");
    }
    if (!movimento.isValid()) throw EInvalidOpException(QStringLiteral("Caixa sem data de movimento"));

    // Terminal and time stamp identify a legacy row, so every line takes a
    // second of its own; the first base whose seconds are all free wins.
    const QDateTime agora = FAgora();
    QDateTime base = agora;
    // Cuts the milliseconds, since the search below compares whole seconds: 10:15:30.750 becomes
    // 10:15:30. The uncut time is kept in OCORRIDA_EM.
    base.setTime(QTime(agora.time().hour(), agora.time().minute(), agora.time().second()));
    TComando ocupado = tx.Preparar(
        QStringLiteral("select count(*) from TB_CAIXA where ECF = :E and DTHR_IMPRESSAO = :D"));
    ocupado.Definir(QStringLiteral("E"), p.Terminal);
    // Tests the whole run of seconds and moves the base by one at the first that is taken. With
    // three lines, base 10:00:00 and a row at 10:00:01, the bases :00 and :01 both fail, and :02
    // wins with :03 and :04 free. The terminal lock keeps another registration from taking those
    // seconds before the inserts.
    for (bool livre = false; !livre;) {
        livre = true;
        for (qsizetype i = 0; i < p.Linhas.size() && livre; ++i) {
            ocupado.Definir(QStringLiteral("D"), base.addSecs(i));
            ocupado.Executar(tx);
            livre = ocupado.Retorno().Inteiro64(0) == 0;
        }
        if (!livre) base = base.addSecs(1);
    }

    const QString tipo = CodigoTipoOperacao(p.Tipo);
    // CRIADA_EM holds the base found above, which can be later than OCORRIDA_EM. Line i of the
    // operation sits in TB_CAIXA at CRIADA_EM plus i seconds.
    tx.Executar(QStringLiteral("insert into TB_PDV_CAIXA (ID, CHAVE_COMANDO, ASSINATURA, TERMINAL, ID_OPERADOR, "
                               "ID_SUPERVISOR, ID_TURNO, TIPO, CRIADA_EM, DADOS_HISTORICOS, OCORRIDA_EM, "
                               "DATA_MOVIMENTO) values (:ID, :K, :A, :T, :O, :S, :TURNO, :TIPO, :CRIADA, :DADOS, "
                               ":OCORRIDA, :MOV)"),
                {{"ID", p.ID},
                 {"K", p.Chave},
                 {"A", assinatura},
                 {"T", p.Terminal},
                 {"O", p.Operador},
                 {"S", p.Supervisor},
                 {"TURNO", p.Turno},
                 {"TIPO", tipo},
                 {"CRIADA", base},
                 {"DADOS", snapshot},
                 {"OCORRIDA", agora},
                 {"MOV", movimento}});

    TComando legado = tx.Preparar(QStringLiteral(
        "insert into TB_CAIXA (ECF, DTHR_IMPRESSAO, ID_OPERADOR, TIPO, COO, GNF, ID_FINALIZADORA, VALOR) "
        "values (:E, :D, :O, :TIPO, 0, 0, :F, :V)"));
    // Stays unprepared without a shift, so its use in the loop is guarded by the same test on
    // p.Turno.
    TComando turno;
    if (p.Turno > 0)
        turno = tx.Preparar(QStringLiteral(
            "insert into TB_CAIXA_TURNO_MOVIMENTO (ID_TURNO, TIPO, DTHR_EMISSAO, FINALIZADORA, VALOR, OBS, ECF, COO) "
            "values (:TURNO, :TIPO, :D, :F, :V, :OBS, :E, 0)"));
    for (qsizetype i = 0; i < p.Linhas.size(); ++i) {
        const TLinhaOperacaoCaixa& l = p.Linhas[i];
        // Must be the same step from the base as in the search, or a line could land on a second
        // that was not tested.
        const QDateTime momento = base.addSecs(i);
        legado.Definir(QStringLiteral("E"), p.Terminal);
        legado.Definir(QStringLiteral("D"), momento);
        legado.Definir(QStringLiteral("O"), p.Operador);
        legado.Definir(QStringLiteral("TIPO"), tipo);
        legado.Definir(QStringLiteral("F"), l.Finalizadora);
        legado.Definir(QStringLiteral("V"), l.Valor);
        legado.Executar(tx);
        if (p.Turno > 0) {
            turno.Definir(QStringLiteral("TURNO"), p.Turno);
            turno.Definir(QStringLiteral("TIPO"), TipoMovimentoTurno(p.Tipo));
            turno.Definir(QStringLiteral("D"), momento);
            // The shift movement stores the form's description, cut to 15 characters, where
            // TB_CAIXA stores its number.
            turno.Definir(QStringLiteral("F"), l.Descricao.left(15));
            turno.Definir(QStringLiteral("V"), l.Valor);
            // Ties the legacy movement back to its operation by ID.
            turno.Definir(QStringLiteral("OBS"), QStringLiteral("OPERACAO ") + p.ID);
            turno.Definir(QStringLiteral("E"), p.Terminal);
            turno.Executar(tx);
        }
    }
    // Reading back runs all the checks of Carregar on the fresh row, so a snapshot that does not
    // survive the round trip fails before the commit.
    return Carregar(tx, p.ID);
}

TOperacaoCaixa TArmazenamentoCaixaFireDAC::Carregar(const QString& ID) {
    TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
    return Carregar(tx, ID);
}

// The request is rebuilt from the snapshot alone; the row adds the ID, the key, the times and the
// print state. The header columns that repeat the request serve only for comparison.
TOperacaoCaixa TArmazenamentoCaixaFireDAC::Carregar(TTransacao& tx, const QString& ID) {
    const auto r = tx.ConsultarRegistro(
        QStringLiteral("select CHAVE_COMANDO, ASSINATURA, TERMINAL, ID_OPERADOR, ID_SUPERVISOR, ID_TURNO, TIPO, "
                       "CRIADA_EM, DADOS_HISTORICOS, OCORRIDA_EM, DATA_MOVIMENTO, IMPRESSAO, ERRO_IMPRESSAO "
                       "from TB_PDV_CAIXA where ID = :ID"),
        {{"ID", ID}});
    if (!r) throw EArgumentException(QStringLiteral("Operacao de caixa nao encontrada"));
    TOperacaoCaixa o;
    o.Pedido = Interno::LerSnapshotOperacao(r->Texto("DADOS_HISTORICOS"));
    // Set before the validation and the new hash below, both of which work on the completed
    // request.
    o.Pedido.ID = ID;
    o.Pedido.Chave = r->Texto("CHAVE_COMANDO");
    o.DataHora = r->DataHora("CRIADA_EM");
    o.OcorridaEm = r->DataHora("OCORRIDA_EM");
    o.DataMovimento = r->Data("DATA_MOVIMENTO");
    o.Impressao = r->Texto("IMPRESSAO");
    o.ErroImpressao = r->Texto("ERRO_IMPRESSAO");
    ValidarPedidoOperacaoCaixa(o.Pedido);
    const TPedidoOperacaoCaixa& p = o.Pedido;
    // The signature is recomputed by writing the request out again, so SnapshotOperacao must keep
    // producing the same text for operations already stored; a change in its format would make
    // them fail here.
    if (r->Inteiro("TERMINAL") != p.Terminal || r->Inteiro("ID_OPERADOR") != p.Operador ||
        r->Inteiro("ID_SUPERVISOR") != p.Supervisor || r->Inteiro("ID_TURNO") != p.Turno ||
        r->Texto("TIPO") != CodigoTipoOperacao(p.Tipo) ||
        Sha256Hex(Interno::SnapshotOperacao(p)) != r->Texto("ASSINATURA"))
        throw EConvertError(QStringLiteral("Cabecalho e snapshot do caixa divergentes"));
    return o;
}

// Operacao is left untouched when the key is unknown. A row that is found but fails its checks
// throws instead of returning false.
bool TArmazenamentoCaixaFireDAC::CarregarPorChave(TTransacao& tx, const QString& Chave, TOperacaoCaixa& Operacao) {
    const TValor id =
        tx.ConsultarValor(QStringLiteral("select ID from TB_PDV_CAIXA where CHAVE_COMANDO = :K"), {{"K", Chave}});
    if (id.Nulo()) return false;
    Operacao = Carregar(tx, id.ComoTexto());
    return true;
}

void TArmazenamentoCaixaFireDAC::RegistrarImpressao(const QString& ID, bool Sucesso, const QString& Erro) {
    TTransacao tx = TransacaoPropria();
    // The type filter keeps this method from overwriting the state of a receipt under reservation.
    // An 'NF' operation therefore ends in the same error as an unknown ID.
    const int64_t linhas = tx.Executar(QStringLiteral("update TB_PDV_CAIXA set IMPRESSAO = :E, ERRO_IMPRESSAO = :ERRO "
                                                      "where ID = :ID and TIPO <> 'NF'"),
                                       {{"E", QString::fromUtf16(Sucesso ? ImpressaoImpressa : ImpressaoFalhou)},
                                        {"ERRO", ValorErro(Erro)},
                                        {"ID", ID}});
    if (linhas != 1) throw EArgumentException(QStringLiteral("Operacao de caixa nao encontrada"));
    tx.Confirmar();
    PontoFalha("caixa.comprovante.registrado");
}

// Returns true with a token only when the caller may print now. False is a normal answer: another
// print is running, a reservation has just lapsed, or the receipt is not pending and no reprint
// was asked for.
bool TArmazenamentoCaixaFireDAC::ReservarImpressaoRecebimento(const QString& ID, bool Reimpressao, QString& Token) {
    Token.clear();
    TTransacao tx = TransacaoPropria();
    // The row lock makes the check and the reservation one step, so two callers cannot both get a
    // token. Expiry is judged by the database clock; a null limit counts as not active.
    const auto r = tx.ConsultarRegistro(
        QStringLiteral("select TIPO, IMPRESSAO, iif(IMP_RESERVADA_ATE > CURRENT_TIMESTAMP, 1, 0) as ATIVA "
                       "from TB_PDV_CAIXA where ID = :ID with lock"),
        {{"ID", ID}});
    if (!r || r->Texto("TIPO") != u"NF") throw EArgumentException(QStringLiteral("Recebimento nao encontrado"));
    const QString estado = r->Texto("IMPRESSAO");
    const bool ativa = r->Inteiro("ATIVA") == 1;
    // A live reservation refuses even a reprint, because the paper may still be coming out.
    if (estado == ImpressaoImprimindo && ativa) {
        tx.Confirmar();
        return false;
    }
    // The limit passed without a conclusion, so it is unknown whether paper came out. The state is
    // saved as uncertain, and only an explicit reprint gets past it.
    if (estado == ImpressaoImprimindo && !Reimpressao) {
        tx.Executar(QStringLiteral("update TB_PDV_CAIXA set IMPRESSAO = 'INCERTA', IMP_RESERVADA_ATE = null, "
                                   "ERRO_IMPRESSAO = :ERRO where ID = :ID"),
                    {{"ERRO", QStringLiteral("Reserva expirou; conferir papel antes de reimprimir")}, {"ID", ID}});
        tx.Confirmar();
        return false;
    }
    // A reprint is accepted from any state that reaches this point; a first print only from
    // pending. The fresh token replaces the old one, so a late conclusion of an earlier print is
    // turned away.
    if (Reimpressao || estado == ImpressaoPendente) {
        const QString token = NovoIdentificador();
        tx.Executar(QStringLiteral("update TB_PDV_CAIXA set IMPRESSAO = 'IMPRIMINDO', IMP_TOKEN = :TOKEN, "
                                   "IMP_RESERVADA_ATE = dateadd(120 second to CURRENT_TIMESTAMP), "
                                   "ERRO_IMPRESSAO = null where ID = :ID"),
                    {{"TOKEN", token}, {"ID", ID}});
        tx.Confirmar();
        PontoFalha("caixa.recebimento.reservado");
        // Handed out only after the commit, so the caller never holds a token for a reservation
        // that was not saved.
        Token = token;
        return true;
    }
    tx.Confirmar();
    return false;
}

// Closes a reservation once. The time limit is not looked at: a late conclusion still counts while
// the state is printing and no newer token has replaced this one.
void TArmazenamentoCaixaFireDAC::ConcluirImpressaoRecebimento(const QString& ID, const QString& Token, bool Sucesso,
                                                              const QString& Erro) {
    // Stops the empty token left by a refused reservation before a transaction is opened.
    if (Token.size() != 36) throw EArgumentException(QStringLiteral("Reserva de impressao obrigatoria"));
    // A failure becomes uncertain, not failed as in RegistrarImpressao, so the receipt can then be
    // printed again only as a reprint.
    const QString final = QString::fromUtf16(Sucesso ? ImpressaoImpressa : ImpressaoIncerta);
    TTransacao tx = TransacaoPropria();
    const auto r = tx.ConsultarRegistro(QStringLiteral("select IMPRESSAO, IMP_TOKEN, ERRO_IMPRESSAO from TB_PDV_CAIXA "
                                                       "where ID = :ID and TIPO = 'NF' with lock"),
                                        {{"ID", ID}});
    if (!r || r->Texto("IMP_TOKEN") != Token)
        throw EConflitoCaixa(QStringLiteral("Reserva de impressao substituida"));
    if (r->Texto("IMPRESSAO") == ImpressaoImprimindo) {
        tx.Executar(QStringLiteral("update TB_PDV_CAIXA set IMPRESSAO = :E, IMP_RESERVADA_ATE = null, "
                                   "ERRO_IMPRESSAO = :ERRO where ID = :ID"),
                    {{"E", final}, {"ERRO", ValorErro(Erro)}, {"ID", ID}});
    } else if (r->Texto("IMPRESSAO") != final || r->Texto("ERRO_IMPRESSAO") != TextoErro(Erro)) {
        // Repeating the same conclusion is accepted and changes nothing; a different result or
        // note is refused. A 600-character note matches its stored form, since both are cut to
        // 500.
        throw EConflitoCaixa(QStringLiteral("Resultado da impressao e imutavel"));
    }
    tx.Confirmar();
    PontoFalha("caixa.recebimento.concluido");
}

// The customer is known only from the snapshot, so each unprinted receipt of the terminal is
// loaded and then filtered. Uncertain receipts and those being printed are included along with the
// pending ones.
QList<TOperacaoCaixa> TArmazenamentoCaixaFireDAC::RecebimentosPendentes(int Terminal, int Cliente) {
    if (Terminal < 1 || Cliente < 1) throw EArgumentException(QStringLiteral("Cliente e terminal obrigatorios"));
    TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
    QStringList ids;
    TResultado r = tx.Consultar(QStringLiteral("select ID from TB_PDV_CAIXA where TERMINAL = :T and TIPO = 'NF' "
                                               "and IMPRESSAO <> 'IMPRESSA' order by CRIADA_EM, ID"),
                                {{"T", Terminal}});
    while (r.Proximo()) ids << r.Texto("ID");
    QList<TOperacaoCaixa> pendentes;
    for (const QString& id : ids) {
        TOperacaoCaixa o = Carregar(tx, id);
        if (o.Pedido.Recebimento.Cliente == Cliente) pendentes.append(o);
    }
    return pendentes;
}

// The join limits the list to the terminal's current movement day, so pending receipts of earlier
// days do not appear. Receipts whose print failed are left out as well.
QStringList TArmazenamentoCaixaFireDAC::ComprovantesNaoImpressos(int Terminal) {
    TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
    QStringList ids;
    TResultado r = tx.Consultar(
        QStringLiteral("select c.ID from TB_PDV_CAIXA c join TB_ECF_MOVIMENTO m on m.ID_MOVIMENTO = c.TERMINAL where "
                       "c.TERMINAL = :T and c.TIPO <> 'NF' and c.IMPRESSAO = 'PENDENTE' and c.DATA_MOVIMENTO = "
                       "m.DATA_ATUAL order by c.CRIADA_EM, c.ID"),
        {{"T", Terminal}});
    while (r.Proximo()) ids << r.Texto("ID");
    return ids;
}

// Ends reservations without looking at their time limit, so it must run only when no other copy is
// printing for this terminal. The token stays in the row, but a success reported late no longer
// matches the uncertain state and is refused.
int TArmazenamentoCaixaFireDAC::ExpirarReservasRecebimentoInstanciaAnterior(int Terminal) {
    TTransacao tx = TransacaoPropria();
    const int64_t n = tx.Executar(
        QStringLiteral("update TB_PDV_CAIXA set IMPRESSAO = 'INCERTA', IMP_RESERVADA_ATE = null, ERRO_IMPRESSAO = "
                       ":ERRO where TERMINAL = :T and TIPO = 'NF' and IMPRESSAO = 'IMPRIMINDO'"),
        {{"ERRO", QStringLiteral("Impressao interrompida; conferir papel antes de reimprimir")}, {"T", Terminal}});
    tx.Confirmar();
    return int(n);
}

bool TArmazenamentoCaixaFireDAC::FinalizadoraAbreGaveta(TConexao& Conexao, int Finalizadora) {
    TTransacao tx = Conexao.IniciarTransacao(TOpcoesTransacao::Leitura());
    const auto r = tx.ConsultarRegistro(
        QStringLiteral("select ABRIR_GAVETA from TB_FINALIZADORA where ID_FINALIZADORA = :F"), {{"F", Finalizadora}});
    if (!r) throw EInvalidOpException(QStringLiteral("Finalizadora da venda nao encontrada"));
    return r->Texto("ABRIR_GAVETA") == u"S";
}

QList<TSaldoFinalizadoraSangria> TArmazenamentoCaixaFireDAC::ConsultarSaldosSangria(TConexao& Conexao, int Terminal,
                                                                                    int Operador,
                                                                                    const QDate& Referencia) {
    TTransacao tx = Conexao.IniciarTransacao(TOpcoesTransacao::Leitura());
    TResultado r = tx.Consultar(QStringLiteral("select ID_FINALIZADORA, DESCRICAO, VL_ENTRADAS, VL_SAIDAS, VL_TOTAL "
                                               "from PR_CAIXA_RESUMO_CONS(:ECF, :ID_OPERADOR, :DT_REFERENCIA)"),
                                {{"ECF", Terminal}, {"ID_OPERADOR", Operador}, {"DT_REFERENCIA", Referencia}});
    QList<TSaldoFinalizadoraSangria> saldos;
    while (r.Proximo()) {
        // Only an exact zero is dropped; a form with a negative total stays in the list.
        if (r.Moeda("VL_TOTAL").IsZero()) continue;
        saldos.append({r.Inteiro("ID_FINALIZADORA"), r.Texto("DESCRICAO"), r.Moeda("VL_ENTRADAS"),
                       r.Moeda("VL_SAIDAS"), r.Moeda("VL_TOTAL")});
    }
    return saldos;
}

} // namespace Kestro::PDV::Caixa
