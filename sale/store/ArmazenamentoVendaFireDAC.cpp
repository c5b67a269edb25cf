/*
 * Stores each sale as a JSON snapshot beside header columns in TB_PDV_VENDA, and journals each
 * command in TB_PDV_COMANDO so that a repeated one is recognised. AplicarComando locks and reads
 * the sale, looks for a replay, runs the change on a TVenda, and has Gravar write the next
 * revision, the payments and the projection before the journal row and the commit. Openings and
 * the cancellation at the day's turn follow paths of their own but share the same writing helpers.
 * FComandos and FConhecidas live as long as the store; the memory of sales is refreshed only after
 * a commit, and both are emptied when the connection is lost.
 */
#include "sale/store/ArmazenamentoVendaFireDAC.h"

#include "foundation/core/Excecao.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/database/ErroBanco.h"
#include "sale/Venda.h"
#include "sale/VendaJSON.h"
#include "sale/store/CancelamentoComercialFireDAC.h"
#include "sale/store/OrigensVenda.h"
#include "sale/store/TravasComerciais.h"
#include "sale/store/internal/CancelamentoNaoFiscal.h"
#include "sale/store/internal/ChaveLegada.h"
#include "sale/store/internal/EtapasComando.h"
#include "sale/store/internal/VendasAbertas.h"
#include "sale/store/internal/VendasConhecidas.h"

namespace Kestro::PDV::Vendas {

using namespace Interno;
using BancoDados::EBancoDados;
using BancoDados::TRegistro;
using BancoDados::TValor;

namespace {

// Conflito reports a clash with what is stored, such as a reused key or a sale changed meanwhile;
// Recusar rejects a request or a sale that cannot be used as it stands.
[[noreturn]] void Conflito(const char16_t* texto) { throw EConflitoVenda(QString::fromUtf16(texto)); }
[[noreturn]] void Recusar(const char16_t* texto) { throw EVenda(QString::fromUtf16(texto)); }

// A request that carries nothing beyond terminal, operator and regime.
bool SemContexto(const TDadosVenda& d) {
    // Terminal, operator and regime are left out because LocalizarAbertura compares them itself.
    // One filled field or a single item is enough to return false.
    const TConsumidorVenda& c = d.Consumidor;
    return d.Itens.isEmpty() && c.IDCliente == 0 && c.Nome.isEmpty() && c.Documento.isEmpty() && c.Telefone.isEmpty() &&
           c.Endereco.isEmpty() && c.Complemento.isEmpty() && c.Bairro.isEmpty() && c.Cidade.isEmpty() &&
           c.UF.isEmpty() && c.CEP.isEmpty() && d.Vinculos.Vendedor == 0 && d.Vinculos.DAV == 0 &&
           d.Vinculos.PreVenda == 0 && d.Vinculos.Integracao.isEmpty() && d.InformacoesAdicionais.isEmpty();
}

// The key must have 1 to 64 characters and not be blank, the signature exactly 64, and the action
// must be callable. AplicarComando checks this before it opens a transaction.
void ExigirIdentificacao(const QString& chave, const QString& assinatura, const TAlteracaoVenda& acao) {
    if (chave.trimmed().isEmpty() || chave.size() > 64 || assinatura.size() != 64 || !acao)
        throw EArgumentException(QStringLiteral("Identificacao do comando invalida"));
}

// The snapshot must agree with the row's header columns and pass the
// aggregate's validation.
TDadosVenda LerConferida(const TRegistro& r, const QString& texto) {
    const TDadosVenda d = VendaDeJSON(texto);
    if (d.ID != r.Texto("ID") || d.Revisao != r.Inteiro("REVISAO") || d.Terminal != r.Inteiro("TERMINAL") ||
        d.Operador != r.Inteiro("ID_OPERADOR") || NomeEstadoVenda(d.Estado) != r.Texto("ESTADO"))
        Recusar(u"Snapshot e cabecalho da venda divergentes");
    (void)TVenda(d);
    return d;
}

const QString SelecaoVenda = QStringLiteral("select ID, REVISAO, ESTADO, TERMINAL, ID_OPERADOR, DADOS_HISTORICOS "
                                            "from TB_PDV_VENDA where ID = :ID");

// A replay when the journal has the key for this sale and signature; the key
// of another content is refused.
// The statements every item command runs, prepared ahead by PrepararComandos.
const QString SqlComandoGravado = QStringLiteral("select ID_VENDA, ASSINATURA from TB_PDV_COMANDO where CHAVE = :K");
// A command's time is this computer's instant (the fiscal day of a payment
// may be proven from it), never the database server's clock.
const QString SqlRegistrarComando = QStringLiteral(
    "insert into TB_PDV_COMANDO (CHAVE, ID_VENDA, ASSINATURA, REVISAO, REGISTRADO_EM) values (:K, :V, :A, :R, :EM)");
// In Firebird this pseudo-column gives the number of the transaction that wrote the visible
// version of the row, which LerParaComando compares with the one remembered.
const QString SqlVersaoVenda = QStringLiteral("select RDB$RECORD_VERSION as VERSAO from TB_PDV_VENDA where ID = :ID");
// The snapshot is left out of this statement so that a remembered sale does not fetch its text
// again. CURRENT_TRANSACTION gives the number that the row's version will carry after this command
// commits.
const QString SqlVendaTravada = QStringLiteral("select ID, REVISAO, ESTADO, TERMINAL, ID_OPERADOR, LEGADO_ECF, "
                                               "LEGADO_EMISSAO, CURRENT_TRANSACTION as TRANSACAO from TB_PDV_VENDA "
                                               "where ID = :ID with lock");
// The update only hits the revision the command started from: a sale read at revision 4 is written
// as 5 where REVISAO is still 4. CONCLUIDA_EM is filled by the first write in state CONCLUIDA and
// kept by later ones. The casts give a type to parameters that Firebird could not infer from their
// place in the expression.
const QString SqlGravarVenda =
    QStringLiteral("update TB_PDV_VENDA set REVISAO = :NOVA, ESTADO = :ESTADO, TOTAL = :TOTAL, "
                   "TROCO = iif(:PRESERVAR = 1, TROCO, cast(:TROCO as numeric(18,2))), DADOS_HISTORICOS = :J, "
                   "CONCLUIDA_EM = coalesce(CONCLUIDA_EM, iif(cast(:ESTADO as varchar(10)) = 'CONCLUIDA', "
                   "CURRENT_TIMESTAMP, null)) "
                   "where ID = :ID and REVISAO = :ESPERADA");

// AplicarComando asks this while holding the sale's row lock, so the same command cannot be
// halfway through for this sale in another transaction.
bool ComandoRepetido(TUnidadeTrabalho& u, const QString& id, const QString& chave, const QString& assinatura) {
    const auto c = u.Registro(SqlComandoGravado, {{"K", chave}});
    if (!c) return false;
    if (c->Texto("ID_VENDA") != id || c->Texto("ASSINATURA") != assinatura)
        Conflito(u"Chave de comando reutilizada com outro conteudo");
    return true;
}

void RegistrarComando(TUnidadeTrabalho& u, const QString& chave, const QString& id, const QString& assinatura,
                      int revisao) {
    u.Executar(SqlRegistrarComando,
               {{"K", chave}, {"V", id}, {"A", assinatura}, {"R", revisao}, {"EM", QDateTime::currentDateTime()}});
}

const TPagamentoVenda* AcharPagamento(const TDadosVenda& d, const QString& id) {
    for (const auto& p : d.Pagamentos)
        if (p.ID == id) return &p;
    return nullptr;
}

// These are the columns that the update branch of the merge in SalvarPagamentos rewrites. A field
// added there must be added here too, or a change to it alone would never reach the table. The
// intermediary is left out because SalvarPagamentos refuses to change it.
bool MesmoPagamentoGravado(const TPagamentoVenda& a, const TPagamentoVenda& b) {
    return a.ChaveComando == b.ChaveComando && a.IDFinalizadora == b.IDFinalizadora && a.Estado == b.Estado &&
           a.Valor == b.Valor && a.IdentificacaoExterna == b.IdentificacaoExterna &&
           a.DadosRecuperacao == b.DadosRecuperacao;
}

// True for a payment that is new or differs in a stored field. Only the later list is walked, so a
// payment absent from it does not count as a change.
bool PagamentosMudaram(const TDadosVenda& antes, const TDadosVenda& depois) {
    for (const TPagamentoVenda& p : depois.Pagamentos) {
        const TPagamentoVenda* anterior = AcharPagamento(antes, p.ID);
        if (!anterior || !MesmoPagamentoGravado(*anterior, p)) return true;
    }
    return false;
}

} // namespace

// Reads through the caller's unit of work and past the store's memory, so the text is parsed and
// validated each time. It takes no lock: a caller that goes on to write needs the row locked
// already or must rely on the revision check in Gravar.
TDadosVenda CarregarVendaConferida(TUnidadeTrabalho& u, const QString& id) {
    const auto r = u.Registro(SelecaoVenda, {{"ID", id}});
    if (!r) Recusar(u"Venda nao encontrada");
    return LerConferida(*r, r->Texto("DADOS_HISTORICOS"));
}

// The sale a command works on, read once with the row lock.
struct TArmazenamentoVendaFireDAC::TLeitura {
    TDadosVenda Dados;
    QString Texto;                              // as read, when the store did not know it
    const TVendaConhecida* Conhecida = nullptr; // this store's memory of the same revision and text
    std::optional<TDadosVenda> Fotografia;      // of the linked non-fiscal cancellation, checked
    int64_t Transacao = 0;                      // the command's, which the row's version becomes
};

TArmazenamentoVendaFireDAC::TArmazenamentoVendaFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                                                       TValidarNovaVenda validarNovaVenda,
                                                       std::shared_ptr<IValidadorCancelamentoTransacional> cancelamento,
                                                       std::shared_ptr<IProjecaoVendaTransacional> projecao,
                                                       std::shared_ptr<const Fiscal::TControleInEx> controle)
    : FConexao(std::move(conexao)), FProjecao(std::move(projecao)), FCancelamento(std::move(cancelamento)),
      FControle(std::move(controle)), FValidarNovaVenda(std::move(validarNovaVenda)) {
    // The member is tested, not the parameter, which was emptied by the move. The connection is
    // dereferenced on the next line. The projection and the new-sale check may be absent: Projetar
    // then does nothing, and an opening skips the check.
    if (!FConexao) throw EArgumentNilException(QStringLiteral("Conexao"));
    FComandos = std::make_unique<TComandosPreparados>(*FConexao);
    FConhecidas = std::make_unique<TVendasConhecidas>();
}

// Defined here, where the types held by the unique pointers are complete, as deleting them
// requires.
TArmazenamentoVendaFireDAC::~TArmazenamentoVendaFireDAC() = default;

// Runs database work; a lost connection drops the prepared statements and
// what the store remembers.
template <typename F>
auto TArmazenamentoVendaFireDAC::Executar(F&& trabalho) {
    try {
        return trabalho();
    } catch (const EBancoDados& e) {
        // After a lost connection it may be unknown whether the last commit took effect, so
        // remembered revisions can no longer be relied on. Nothing is retried here; the error goes
        // on to the caller, who can send the command again with the same key and let the journal
        // tell whether it was applied.
        if (e.FalhaConexao()) {
            FComandos->Limpar();
            FConhecidas->Limpar();
        }
        throw;
    }
}

void TArmazenamentoVendaFireDAC::ExigirSemTransacao() const {
    // A command commits its own unit of work, so it must not start while a transaction of the
    // caller is open on this connection.
    if (FConexao->EmTransacao()) Conflito(u"Comando exige transacao propria e curta");
}

// The row must include DADOS_HISTORICOS. The memory is searched by ID, revision and text together,
// so a snapshot that differs under the same revision is parsed afresh.
TDadosVenda TArmazenamentoVendaFireDAC::Conferir(const TRegistro& linha) {
    const QString texto = linha.Texto("DADOS_HISTORICOS");
    return Conferir(linha, texto, FConhecidas->Achar(linha.Texto("ID"), linha.Inteiro("REVISAO"), texto));
}

// The text is a separate argument because the locking select does not bring it. It may be empty
// when `c` is given, since it is then not used.
TDadosVenda TArmazenamentoVendaFireDAC::Conferir(const TRegistro& linha, const QString& texto,
                                                 const TVendaConhecida* c) {
    if (c) {
        // The same text the store read or wrote: its reading is known, only
        // the header columns are compared again.
        const TDadosVenda& d = c->Dados;
        if (d.Terminal != linha.Inteiro("TERMINAL") || d.Operador != linha.Inteiro("ID_OPERADOR") ||
            NomeEstadoVenda(d.Estado) != linha.Texto("ESTADO"))
            Recusar(u"Snapshot e cabecalho da venda divergentes");
        return d;
    }
    return LerConferida(linha, texto);
}

TDadosVenda TArmazenamentoVendaFireDAC::Carregar(const QString& id) {
    return Executar([&] {
        // The sale is read without a lock and may change right after. A later command does not
        // depend on this copy, because it reads the sale again under its lock.
        TUnidadeTrabalho u(*FConexao, FComandos.get(), BancoDados::TOpcoesTransacao::Padrao(), FControle.get());
        const auto r = u.Registro(SelecaoVenda, {{"ID", id}});
        if (!r) Recusar(u"Venda nao encontrada");
        return Conferir(*r);
    });
}

QList<TDadosVenda> TArmazenamentoVendaFireDAC::EmAndamento(int terminal) {
    if (terminal <= 0) Recusar(u"Terminal invalido");
    return Executar([&] {
        TUnidadeTrabalho u(*FConexao, FComandos.get(), BancoDados::TOpcoesTransacao::Padrao(), FControle.get());
        QList<TDadosVenda> vendas;
        // Oldest sale first, with the ID settling equal times. One sale whose snapshot and header
        // disagree makes the whole call fail, so a sale is not silently dropped from the list.
        for (const TRegistro& r :
             u.Linhas(QStringLiteral("select ID, REVISAO, ESTADO, TERMINAL, ID_OPERADOR, DADOS_HISTORICOS "
                                     "from TB_PDV_VENDA where ") +
                          FiltroVendasAbertasTerminal + QStringLiteral(" order by CRIADA_EM, ID"),
                      {{"T", terminal}}))
            vendas.append(Conferir(r));
        return vendas;
    });
}

// Finds the sale that an opening key already created, or returns nullopt when the key is unused.
// The sale comes back in its present state, which may be many revisions after the opening.
std::optional<TDadosVenda> TArmazenamentoVendaFireDAC::LocalizarAbertura(const TDadosVenda& dados,
                                                                         const QString& assinatura) {
    TUnidadeTrabalho u(*FConexao, FComandos.get(), BancoDados::TOpcoesTransacao::Padrao(), FControle.get());
    const auto venda = u.Registro(QStringLiteral("select ID from TB_PDV_VENDA where CHAVE_COMANDO = :K"),
                                  {{"K", dados.ChaveAbertura}});
    if (!venda) return std::nullopt;
    const TDadosVenda existente = CarregarVendaConferida(u, venda->Texto("ID"));
    if (existente.Terminal != dados.Terminal || existente.Operador != dados.Operador ||
        existente.RegimeTributario != dados.RegimeTributario)
        Conflito(u"Chave de abertura reutilizada com outros dados");
    const auto comando = u.Registro(QStringLiteral("select ID_VENDA, ASSINATURA, REVISAO from TB_PDV_COMANDO "
                                                   "where CHAVE = :K"),
                                    {{"K", dados.ChaveAbertura}});
    // The journal row of an opening has revision 0, while that of a later command has at least 1,
    // so a key spent on another command is not taken for an opening. The signature covers the rest
    // of the request, which the comparison above does not look at.
    if (comando) {
        if (comando->Texto("ID_VENDA") != existente.ID || comando->Inteiro("REVISAO") != 0 ||
            comando->Texto("ASSINATURA") != assinatura)
            Conflito(u"Chave de abertura reutilizada com outro contexto comercial");
    } else if (!SemContexto(dados)) {
        // With no journal row there is no signature to compare, so only a request without
        // customer, items or links is accepted as the same opening.
        Conflito(u"Abertura historica sem comprovacao do contexto inicial; retome a venda pelo ID");
    }
    return existente;
}

TDadosVenda TArmazenamentoVendaFireDAC::CriarComAssinatura(const TDadosVenda& dados, const QString& assinatura,
                                                           bool integrada) {
    // Building the aggregate validates the data before the database is touched; it also supplies
    // the total for the insert.
    const TVenda venda(dados);
    // A new sale starts in editing at revision 0, without payments or cancellation requests. Items
    // are accepted only when the opening comes from CriarIntegrada.
    if (!dados.IDCancelamentoFiscal.isEmpty() || !dados.IDCancelamentoNaoFiscal.isEmpty() ||
        dados.Estado != TEstadoVenda::evEmEdicao || dados.Revisao != 0 || !dados.Pagamentos.isEmpty() ||
        (!integrada && !dados.Itens.isEmpty()))
        Recusar(u"Abertura invalida");
    if (dados.ChaveAbertura.trimmed().isEmpty() || dados.ChaveAbertura.size() > 64 || assinatura.size() != 64)
        throw EArgumentException(QStringLiteral("Identificacao do comando invalida"));

    return Executar([&] {
        // The search comes before the new-sale check, so repeating an opening that already
        // succeeded returns its sale even if new sales would be refused by now.
        if (auto achada = LocalizarAbertura(dados, assinatura)) return *achada;
        if (FValidarNovaVenda) FValidarNovaVenda();
        ExigirSemTransacao();
        // The unit of work is declared inside the try, so it has been destroyed when the handler
        // starts another one to look for the winning sale.
        try {
            TUnidadeTrabalho u(*FConexao, FComandos.get(), BancoDados::TOpcoesTransacao::Padrao(), FControle.get());
            ExigirPreVendaLivre(u, dados.Vinculos.PreVenda);
            // The writer only ever produces ASCII, which WIN1252 keeps byte for byte.
            const QByteArray json = VendaParaBytes(dados);
            // LerConferida compares these columns with the snapshot on later reads. The literal
            // 'EDICAO' must therefore equal the name NomeEstadoVenda gives to evEmEdicao, and
            // REVISAO, which is not listed and comes from the table, must be 0.
            u.Executar(QStringLiteral("insert into TB_PDV_VENDA (ID, CHAVE_COMANDO, TERMINAL, ID_OPERADOR, ESTADO, "
                                      "CRIADA_EM, DADOS_HISTORICOS, TOTAL) values (:ID, :K, :T, :O, 'EDICAO', :C, :J, "
                                      ":TOTAL)"),
                       {{"ID", dados.ID},
                        {"K", dados.ChaveAbertura},
                        {"T", dados.Terminal},
                        {"O", dados.Operador},
                        {"C", dados.CriadaEm},
                        {"J", json},
                        {"TOTAL", venda.Total()}});
            // A new sale has no ECF number or emission time yet; this is noted in the unit of work
            // before the projection runs.
            LembrarChaveLegada(u, dados.ID, {true, std::nullopt, QDateTime()});
            Projetar(u, dados, nullptr);
            RegistrarComando(u, dados.ChaveAbertura, dados.ID, assinatura, 0);
            u.Confirmar();
            // Done only after the commit, so that a failed opening leaves nothing in memory. The
            // projected copy is kept only when a projection exists.
            Lembrar(u, {TVendasConhecidas::ComoLida(dados), json, FProjecao ? std::optional(dados) : std::nullopt, {}},
                    nullptr);
            return dados;
        } catch (const EBancoDados& e) {
            // A concurrent opening with the same key won the race: its sale is ours.
            if (!e.ViolacaoChaveUnica()) throw;
            // Two calls with one key can both find nothing and both insert; the second breaks the
            // unique key and receives the first one's sale. If no sale has the key, another unique
            // constraint was violated and the error goes on.
            if (auto achada = LocalizarAbertura(dados, assinatura)) return *achada;
            throw;
        }
    });
}

// The signature is derived from the sale itself, so repeating the call with the same opening data
// gives the same signature and finds the first sale.
TDadosVenda TArmazenamentoVendaFireDAC::Criar(const TDadosVenda& dados) {
    return CriarComAssinatura(dados, TPedidoAberturaVenda::DaVenda(dados).Assinatura(), false);
}

// Here the caller supplies the signature, and the integration link and at least one item are
// required. These are the only openings that may arrive with items.
TDadosVenda TArmazenamentoVendaFireDAC::CriarIntegrada(const TDadosVenda& dados, const QString& assinatura) {
    if (dados.Vinculos.Integracao.isEmpty() || dados.Itens.isEmpty() || assinatura.size() != 64)
        Recusar(u"Abertura integrada incompleta");
    return CriarComAssinatura(dados, assinatura, true);
}

TDadosVenda TArmazenamentoVendaFireDAC::ReabrirAntesEnvio(const TPedidoReaberturaVenda& pedido) {
    // The reason needs 3 characters once trimmed, but its upper limit of 300 counts the spaces. A
    // reason of two letters surrounded by blanks is refused.
    if (pedido.Operador <= 0 || pedido.Motivo.trimmed().size() < 3 || pedido.Motivo.size() > 300)
        Recusar(u"Informe responsavel e motivo da reabertura");
    // The request is also passed on as a whole so that ConferirReabertura can compare it with what
    // the change did to the sale.
    return AplicarComando(pedido.IDVenda, pedido.Chave, pedido, pedido.Assinatura(), [pedido](TVenda& v) {
        v.ReabrirAntesEnvio(pedido.EditarItens);
        if (pedido.EncerrarREST) v.EncerrarREST(pedido.Operador, pedido.Motivo, QDateTime::currentDateTime());
    });
}

TDadosVenda TArmazenamentoVendaFireDAC::Alterar(const QString& id, const QString& chaveComando,
                                                const QString& assinatura, const TAlteracaoVenda& acao) {
    // A default-built request tells ConferirReabertura that no reopening was asked for.
    return AplicarComando(id, chaveComando, TPedidoReaberturaVenda{}, assinatura, acao);
}

void TArmazenamentoVendaFireDAC::PrepararComandos() {
    Executar([&] {
        // These are the same constants the commands run, plus the projection's item statements
        // when there is a projection.
        QStringList textos{SqlVersaoVenda, SqlVendaTravada, SqlComandoGravado, SqlGravarVenda, SqlRegistrarComando};
        if (FProjecao) textos << FProjecao->ComandosItem();
        FComandos->Preparar(textos);
    });
}

// Locks the sale and returns it checked, either from memory or from its stored text. The order is
// fixed: version, lock, then the text if needed. Once the lock is held, the text read cannot be
// replaced before this command ends.
TArmazenamentoVendaFireDAC::TLeitura TArmazenamentoVendaFireDAC::LerParaComando(TUnidadeTrabalho& u,
                                                                                 const QString& id) {
    // A sale this store wrote last is not read again while its row is the
    // version the store's own command left: the version is read before the
    // lock (the lock makes a version of its own), the revision with it.
    const TVendaConhecida* conhecida = FConhecidas->Achar(id);
    int64_t versao = 0;
    if (conhecida && conhecida->Versao > 0)
        if (const auto v = u.Registro(SqlVersaoVenda, {{"ID", id}})) versao = v->Inteiro64("VERSAO");
    // From here on no other transaction can change the sale until commit.
    const auto r = u.Registro(SqlVendaTravada, {{"ID", id}});
    if (!r) Recusar(u"Venda nao encontrada");
    TLeitura l;
    l.Transacao = r->Inteiro64("TRANSACAO");
    // If the store's last command ran in transaction 120 and the row still shows version 120 at
    // the same revision, the remembered sale is used. Had transaction 131 written it since, the
    // versions would differ and the text would be loaded.
    if (conhecida && versao == conhecida->Versao && conhecida->Revisao == r->Inteiro("REVISAO")) {
        l.Conhecida = conhecida;
    } else {
        const auto s =
            u.Registro(QStringLiteral("select DADOS_HISTORICOS from TB_PDV_VENDA where ID = :ID"), {{"ID", id}});
        if (!s) Recusar(u"Venda nao encontrada");
        l.Texto = s->Texto("DADOS_HISTORICOS");
        // Even when the version differs, the revision and text may be the ones remembered, for
        // example after another transaction only locked the row. Parsing is then still avoided.
        l.Conhecida = FConhecidas->Achar(id, r->Inteiro("REVISAO"), l.Texto);
    }
    l.Dados = Conferir(*r, l.Texto, l.Conhecida);
    // Null columns leave the ECF and the emission empty, as for a sale just opened. The values
    // come from the locked row and are noted for the rest of this unit of work.
    TChaveLegada chave{true, std::nullopt, QDateTime()};
    if (!r->Nulo("LEGADO_ECF")) chave.ECF = r->Inteiro("LEGADO_ECF");
    if (!r->Nulo("LEGADO_EMISSAO")) chave.Emissao = r->DataHora("LEGADO_EMISSAO");
    LembrarChaveLegada(u, id, chave);
    // The snapshot of the concluded sale is loaded only while a non-fiscal cancellation request is
    // linked; Gravar needs it to complete that cancellation.
    if (!l.Dados.IDCancelamentoNaoFiscal.isEmpty()) l.Fotografia = ConferirFotografiaNaoFiscal(u, l.Dados);
    return l;
}

// Shared path of Alterar and ReabrirAntesEnvio. The sale, its payments, the projection and the
// journal row are written in one transaction, so they take effect together or not at all. An
// exception from the action or from the checks comes before the first write of the sale.
TDadosVenda TArmazenamentoVendaFireDAC::AplicarComando(const QString& id, const QString& chave,
                                                       const TPedidoReaberturaVenda& pedido, const QString& assinatura,
                                                       const TAlteracaoVenda& acao) {
    ExigirIdentificacao(chave, assinatura, acao);
    ExigirSemTransacao();
    return Executar([&] {
        TUnidadeTrabalho u(*FConexao, FComandos.get(), BancoDados::TOpcoesTransacao::Padrao(), FControle.get());
        const TLeitura lida = LerParaComando(u, id);
        // The replay test precedes the action, so a command sent twice is applied once. The caller
        // gets the sale as it is now, which may already include later commands.
        if (ComandoRepetido(u, id, chave, assinatura)) {
            u.Confirmar();
            // The lock left a version of this transaction; the sale is as it was.
            if (lida.Conhecida) {
                // Copied first because lida.Conhecida may point into the very memory that Lembrar
                // is about to update. Only the version changes, so the next command can again skip
                // the text.
                TVendaConhecida c = *lida.Conhecida;
                c.Versao = lida.Transacao;
                FConhecidas->Lembrar(std::move(c));
            } else if (const auto bytes = TVendasConhecidas::BytesGravados(lida.Texto)) {
                // A text for which BytesGravados gives nothing is not remembered, and the next
                // command simply reads it again. The empty last field means that no item bytes are
                // known, so Gravar will serialise every item.
                FConhecidas->Lembrar({lida.Dados.Revisao, *bytes, lida.Dados, std::nullopt, lida.Transacao, {}});
            }
            return lida.Dados;
        }

        TVenda venda(lida.Dados);
        // The action changes only this in-memory aggregate; lida.Dados keeps the state before it
        // for the comparisons that follow.
        acao(venda);
        if (lida.Fotografia && EncerraPedidoSemEfeito(lida.Dados, venda.Dados(), *lida.Fotografia))
            venda.EncerrarPedidoNaoFiscalSemEfeito();
        // Built after the action and the possible closing of the request, so that the three checks
        // compare the earlier sale with its final state.
        const TComandoVenda comando{u, lida.Dados, venda.Dados(), lida.Fotografia};
        ConferirCancelamento(comando, FProjecao != nullptr, FCancelamento.get());
        ConferirReabertura(comando, pedido);
        ConferirConclusao(comando, FProjecao != nullptr);

        const TGravacao gravacao = Gravar(u, venda, lida.Dados.Revisao, lida.Dados,
                                          lida.Fotografia ? &*lida.Fotografia : nullptr, lida.Conhecida);
        ConcluirCancelamento(comando, gravacao.Dados);
        RegistrarConclusao(comando, gravacao.Dados);
        PontoFalha("venda.comando_aplicado");
        // The key is stored in the same transaction as its effect. If it were committed
        // separately, a failure in between could let a repeat apply the command twice or skip one
        // that never took effect.
        RegistrarComando(u, chave, id, assinatura, gravacao.Dados.Revisao);
        u.Confirmar();
        PontoFalha("venda.comando_confirmado");
        // Comes after the commit, because a remembered revision that was rolled back would mislead
        // the next command.
        Lembrar(u, gravacao, lida.Conhecida, lida.Transacao);
        return gravacao.Dados;
    });
}

// Writes a sale inside the caller's transaction. It neither commits, journals the command nor runs
// the checks of AplicarComando, so those stay with the caller. The memory is not updated either;
// once the caller commits, the higher revision makes the next command read the sale again.
void TArmazenamentoVendaFireDAC::GravarVenda(TUnidadeTrabalho& u, const TVenda& venda, int revisaoEsperada) {
    const TDadosVenda antes = CarregarVendaConferida(u, venda.Dados().ID);
    std::optional<TDadosVenda> fotografia;
    if (!antes.IDCancelamentoNaoFiscal.isEmpty()) fotografia = ConferirFotografiaNaoFiscal(u, antes);
    (void)Gravar(u, venda, revisaoEsperada, antes, fotografia ? &*fotografia : nullptr, nullptr);
}

TArmazenamentoVendaFireDAC::TGravacao TArmazenamentoVendaFireDAC::Gravar(TUnidadeTrabalho& u, const TVenda& venda,
                                                                         int revisaoEsperada, const TDadosVenda& antes,
                                                                         const TDadosVenda* fotografia,
                                                                         const TVendaConhecida* conhecida) {
    TDadosVenda dados = venda.Dados();
    // The snapshot must carry the same new revision as the header column, or LerConferida would
    // refuse the sale on its next reading.
    dados.Revisao = revisaoEsperada + 1;
    const bool pedidoNaoFiscal = !dados.IDCancelamentoNaoFiscal.isEmpty();
    const bool cancelada = dados.Estado == TEstadoVenda::evCancelada;

    // The conclusion of a non-fiscal cancellation projects the sale as it was
    // concluded, marked cancelled; a concluded sale with the request still
    // open is not projected.
    // A request closed with no effect leaves the coupon as the conclusion projected it.
    const bool semEfeito = !antes.IDCancelamentoNaoFiscal.isEmpty() && !pedidoNaoFiscal &&
                           dados.Estado == TEstadoVenda::evConcluida;
    // Left empty, it means the coupon is not touched. That is the case for a concluded sale with
    // its request still open, and for one whose request has just been closed without effect; an
    // ordinary sale is projected as it stands.
    std::optional<TDadosVenda> projetar;
    if (cancelada && pedidoNaoFiscal) {
        if (!fotografia) Conflito(u"Pedido nao fiscal nao corresponde a venda pendente");
        // The snapshot supplies the items and payments as they were at the conclusion, and only
        // the cancellation fields are taken from the current sale.
        TDadosVenda foto = *fotografia;
        foto.Estado = TEstadoVenda::evCancelada;
        foto.IDCancelamentoNaoFiscal = dados.IDCancelamentoNaoFiscal;
        foto.OperadorCancelamento = dados.OperadorCancelamento;
        foto.MotivoCancelamento = dados.MotivoCancelamento;
        foto.CanceladaEm = dados.CanceladaEm;
        projetar = foto;
    } else if (!(dados.Estado == TEstadoVenda::evConcluida && pedidoNaoFiscal) && !semEfeito) {
        projetar = dados;
    }
    // Checked in the same transaction as the write. A cancelled sale is exempt because it no
    // longer claims its pre-sale.
    if (!cancelada) ExigirPreVendaLivre(u, dados.Vinculos.PreVenda);

    // In these cases the change stored at the conclusion must survive, as the current payments may
    // no longer produce the same amount.
    const bool preservarTroco =
        semEfeito || (pedidoNaoFiscal && (dados.Estado == TEstadoVenda::evConcluida || cancelada));
    // Building the aggregate again validates exactly what is about to be stored, and gives the
    // total and change for the header columns.
    const TVenda gravada(dados);
    // Only the items this command changed are written out again.
    QList<QByteArray> itens;
    itens.reserve(dados.Itens.size());
    for (qsizetype i = 0; i < dados.Itens.size(); ++i) {
        // Items are compared by position. Removing the first of three shifts the others, so they
        // no longer match and are serialised again. Both lists are measured because a remembered
        // sale may have its items but no item bytes.
        const bool igual = conhecida && i < conhecida->ItensJson.size() && i < conhecida->Dados.Itens.size() &&
                           conhecida->Dados.Itens[i] == dados.Itens[i];
        itens.append(igual ? conhecida->ItensJson[i] : ItemParaBytes(dados.Itens[i]));
    }
    // The writer only ever produces ASCII, which WIN1252 keeps byte for byte.
    const QByteArray json = VendaParaBytes(dados, itens);
    const int64_t n = u.Executar(SqlGravarVenda, {{"NOVA", dados.Revisao},
                                                  {"ESTADO", NomeEstadoVenda(dados.Estado)},
                                                  {"TOTAL", gravada.Total()},
                                                  {"PRESERVAR", preservarTroco ? 1 : 0},
                                                  {"TROCO", gravada.Troco()},
                                                  {"J", json},
                                                  {"ID", dados.ID},
                                                  {"ESPERADA", revisaoEsperada}});
    // No row matches when the revision has moved on since the sale was read. The exception
    // prevents the payments and the projection from being written for a stale sale.
    if (n != 1) Conflito(u"Venda alterada por outra operacao");

    // Called with the sale as it was before the command, and before SalvarPagamentos changes the
    // payment rows.
    if (PagamentosMudaram(antes, dados)) GuardarVendaConcluida(u, antes);
    SalvarPagamentos(u, antes, dados);
    // Without a projection nothing may be reported as projected, or Lembrar would record a coupon
    // state that was never written.
    if (!projetar || !FProjecao) projetar.reset();
    if (projetar) Projetar(u, *projetar, conhecida);
    return {TVendasConhecidas::ComoLida(std::move(dados)), json, std::move(projetar), std::move(itens)};
}

// Runs the projection, telling it what the coupon holds when the store knows.
void TArmazenamentoVendaFireDAC::Projetar(TUnidadeTrabalho& u, const TDadosVenda& dados,
                                          const TVendaConhecida* conhecida) {
    if (!FProjecao) return;
    TMemoriaVenda& m = u.Memoria(dados.ID);
    // The pointer refers to the store's memory and is valid only during Salvar. It is cleared
    // afterwards so that the unit of work does not keep an address that Lembrar may replace.
    m.Projetada = conhecida && conhecida->Projetada ? &*conhecida->Projetada : nullptr;
    // Reset first, so that the value Lembrar reads later comes from this run of the projection.
    m.TributosProjetados = false;
    FProjecao->Salvar(u, dados);
    m.Projetada = nullptr;
}

// After the commit: what the store now knows of the sale. A write that was
// not projected leaves the coupon as it was, when that was known.
void TArmazenamentoVendaFireDAC::Lembrar(const TUnidadeTrabalho& u, const TGravacao& g, const TVendaConhecida* antes,
                                         int64_t transacao) {
    FItensGravados = TItensGravadosVenda{g.Dados.ID, g.Dados.Revisao, u.ItensGravados(g.Dados.ID)};
    TVendaConhecida c{g.Dados.Revisao, g.Texto, g.Dados, std::nullopt, transacao, g.ItensJson};
    if (g.Projetada) {
        const TMemoriaVenda* m = u.MemoriaDe(g.Dados.ID);
        c.Projetada = TVendaProjetada{TVendasConhecidas::ComoLida(*g.Projetada), m && m->TributosProjetados};
    } else if (FProjecao && antes) {
        // Copied before the memory is updated below, because `antes` may point to the entry being
        // replaced. When neither branch applies, the coupon's content counts as unknown.
        c.Projetada = antes->Projetada;
    }
    FConhecidas->Lembrar(std::move(c));
}

// Only payments the command changed are written; the stored sale says what
// their rows hold. Rows are never deleted, belong to one sale forever and
// keep their intermediary; the approval time is that of the first write
// that finds the payment approved, this computer's instant (the payment's
// fiscal day is taken from it on the issuing state's calendar), never the
// database server's clock.
void TArmazenamentoVendaFireDAC::SalvarPagamentos(TUnidadeTrabalho& u, const TDadosVenda& antes,
                                                  const TDadosVenda& dados) {
    // Taken once, so that all payments approved by this command share the same instant.
    const QDateTime agora = QDateTime::currentDateTime();
    for (const TPagamentoVenda& p : dados.Pagamentos) {
        const QString intermediador = IntermediadorParaJSON(p.Intermediador);
        // A payment already in the earlier sale needs no query. For a new one the table is
        // consulted, because the ID may belong to another sale, which the merge below would
        // otherwise overwrite.
        if (const TPagamentoVenda* anterior = AcharPagamento(antes, p.ID)) {
            if (IntermediadorParaJSON(anterior->Intermediador) != intermediador)
                Conflito(u"Identidade do intermediador do pagamento nao pode ser alterada");
            if (MesmoPagamentoGravado(*anterior, p)) continue;
        } else if (const auto linha = u.Registro(
                       QStringLiteral("select ID_VENDA, INTERMEDIADOR_JSON from TB_PDV_PAGAMENTO where ID = :ID"),
                       {{"ID", p.ID}})) {
            if (linha->Texto("ID_VENDA") != dados.ID) Conflito(u"Pagamento pertence a outra venda");
            if (linha->Texto("INTERMEDIADOR_JSON") != intermediador)
                Conflito(u"Identidade do intermediador do pagamento nao pode ser alterada");
        }
        // The sale and the intermediary appear only in the insert branch, so an existing row keeps
        // both. A payment approved at 10:00 and written again at 10:05 keeps 10:00, and a later
        // cancellation does not clear that time. The casts give types to the bare parameters of
        // the select.
        u.Executar(
            QStringLiteral(
                "merge into TB_PDV_PAGAMENTO P using (select cast(:ID as varchar(36)) as ID, "
                "cast(:V as varchar(36)) as ID_VENDA, cast(:K as varchar(64)) as CHAVE_COMANDO, "
                "cast(:F as integer) as ID_FINALIZADORA, cast(:ESTADO as varchar(25)) as ESTADO, "
                "cast(:VALOR as numeric(18,2)) as VALOR, cast(:EXTERNO as varchar(500)) as IDENTIFICACAO_EXTERNA, "
                "cast(:RECUPERACAO as blob sub_type text) as DADOS_RECUPERACAO, "
                "cast(:INTERMEDIADOR as varchar(2000)) as INTERMEDIADOR_JSON, cast(:AGORA as timestamp) as AGORA "
                "from RDB$DATABASE) N on P.ID = N.ID "
                "when matched then update set CHAVE_COMANDO = N.CHAVE_COMANDO, ID_FINALIZADORA = N.ID_FINALIZADORA, "
                "ESTADO = N.ESTADO, VALOR = N.VALOR, IDENTIFICACAO_EXTERNA = N.IDENTIFICACAO_EXTERNA, "
                "DADOS_RECUPERACAO = N.DADOS_RECUPERACAO, APROVADO_EM = coalesce(P.APROVADO_EM, "
                "iif(N.ESTADO = 'APROVADO', N.AGORA, null)) "
                "when not matched then insert (ID, ID_VENDA, CHAVE_COMANDO, ID_FINALIZADORA, ESTADO, VALOR, "
                "IDENTIFICACAO_EXTERNA, DADOS_RECUPERACAO, INTERMEDIADOR_JSON, APROVADO_EM) values (N.ID, "
                "N.ID_VENDA, N.CHAVE_COMANDO, N.ID_FINALIZADORA, N.ESTADO, N.VALOR, N.IDENTIFICACAO_EXTERNA, "
                "N.DADOS_RECUPERACAO, N.INTERMEDIADOR_JSON, iif(N.ESTADO = 'APROVADO', N.AGORA, null))"),
            {{"ID", p.ID},
             {"V", dados.ID},
             {"K", p.ChaveComando},
             {"F", p.IDFinalizadora},
             {"ESTADO", NomeEstadoPagamento(p.Estado)},
             {"VALOR", p.Valor},
             {"EXTERNO", p.IdentificacaoExterna},
             {"RECUPERACAO", p.DadosRecuperacao},
             {"INTERMEDIADOR", NuloSeVazio(intermediador)},
             {"AGORA", agora}});
    }
}

// Cancels the sale left open on a terminal when the day turned, and returns its ID, or an empty
// string when there is nothing to cancel. Every doubt about ownership, money or fiscal documents
// raises a conflict and leaves the sale alone. No journal row is written, since there is no
// command key.
QString TArmazenamentoVendaFireDAC::CancelarVendaDaVirada(int terminal, const QDateTime& dataAtual,
                                                          const QDateTime& dataMovimento) {
    const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    // Only whole days count: a movement of the 26th goes on when today is the 27th, while one of
    // the same day returns at once. A date at or before 30/12/1899, the zero of the legacy date
    // format, counts as not set.
    if (!dataMovimento.isValid() || dataMovimento <= zero || !dataAtual.isValid() ||
        dataMovimento.date() >= dataAtual.date())
        return {};
    ExigirSemTransacao();
    return Executar([&]() -> QString {
        TUnidadeTrabalho u(*FConexao, FComandos.get(), BancoDados::TOpcoesTransacao::Padrao(), FControle.get());
        // The terminal is locked first, then its movement, the sale and the coupon, and the locks
        // are held until the commit. What is verified below therefore still holds when the sale is
        // written.
        if (!u.Registro(QStringLiteral("select ECF_ID from TB_ECF where ECF_ID = :T with lock"), {{"T", terminal}}))
            Conflito(u"Terminal nao encontrado para recuperar a venda da virada");
        const auto mov = u.Registro(QStringLiteral("select DATA_ATUAL from TB_ECF_MOVIMENTO where ID_MOVIMENTO = :T "
                                                   "and DIA_ABERTO = 'S' with lock"),
                                    {{"T", terminal}});
        if (!mov || mov->Data("DATA_ATUAL") != dataMovimento.date())
            Conflito(u"O movimento mudou durante a recuperacao da venda");
        // Two rows are enough to tell a single open sale from several.
        const auto pendentes =
            u.Linhas(QStringLiteral("select first 2 ID, LEGADO_ECF, LEGADO_EMISSAO from TB_PDV_VENDA where ") +
                         FiltroVendasAbertasTerminal + QStringLiteral(" order by CRIADA_EM, ID with lock"),
                     {{"T", terminal}});
        if (pendentes.isEmpty()) {
            u.Confirmar();
            return {};
        }
        const TRegistro& linha = pendentes.first();
        const TDadosVenda venda = CarregarVendaConferida(u, linha.Texto("ID"));
        // The legacy ECF, the legacy emission and the creation time must all agree with the
        // movement; a missing ECF or emission is also a conflict. With two open sales, the older
        // one has to pass this before their number is reported.
        if (linha.Nulo("LEGADO_ECF") || linha.Inteiro("LEGADO_ECF") != terminal || linha.Nulo("LEGADO_EMISSAO") ||
            linha.DataHora("LEGADO_EMISSAO").date() != dataMovimento.date() ||
            venda.CriadaEm.date() != dataMovimento.date())
            Conflito(u"A venda pendente nao pertence inequivocamente ao movimento anterior");
        if (pendentes.size() > 1) Conflito(u"Mais de uma venda pendente no terminal");

        // The emission time taken from the sale's own row leads to its coupon, which must also be
        // dated on the old movement.
        const auto cupom =
            u.Registro(QStringLiteral("select DT_MOVIMENTO, VL_PAGO, DFE_NUMERO, DFE_CHAVE, DFE_PROTOCOLO, "
                                      "DFE_XML from TB_CUPOM where ECF = :E and DT_EMISSAO = :D "
                                      "and SITUACAO in ('A', 'C') and CANCELADO <> 'S' with lock"),
                       {{"E", terminal}, {"D", linha.DataHora("LEGADO_EMISSAO")}});
        if (!cupom || cupom->Data("DT_MOVIMENTO") != dataMovimento.date())
            Conflito(u"O cupom vinculado nao pertence ao movimento anterior");
        // Money on the coupon is checked apart from the sale's payment list below, since the two
        // are stored separately.
        if (!cupom->Moeda("VL_PAGO").IsZero()) Conflito(u"Reconciliar o valor pago no cupom antes de cancelar a venda");
        if (cupom->Inteiro("DFE_NUMERO") >= 1 || !cupom->Texto("DFE_CHAVE").trimmed().isEmpty() ||
            !cupom->Texto("DFE_PROTOCOLO").trimmed().isEmpty() || !cupom->Nulo("DFE_XML"))
            Conflito(u"Existe documento fiscal vinculado a venda pendente");
        // A document may be recorded in the fiscal tables without having reached the coupon, so
        // both places are consulted.
        if (u.Registro(
                QStringLiteral("select first 1 D.ID from TB_PDV_FISCAL_DOCUMENTO D join TB_PDV_FISCAL_PENDENCIA P "
                               "on P.ID = D.ID_PENDENCIA where P.ID_VENDA = :V"),
                {{"V", venda.ID}}))
            Conflito(u"Existe documento fiscal vinculado a venda pendente");
        // Only payments merely created, refused or already cancelled let the cancellation go on.
        // Any other state may involve money that must be settled first.
        for (const auto& p : venda.Pagamentos)
            if (p.Estado != TEstadoPagamento::epCriado && p.Estado != TEstadoPagamento::epRecusado &&
                p.Estado != TEstadoPagamento::epCancelado)
                Conflito(u"Reconciliar e desfazer pagamentos antes de cancelar a venda");
        // Without the projection the sale would be cancelled while its coupon stayed open.
        if (!FProjecao) Conflito(u"Cancelamento da virada exige projecao comercial");

        TVenda cancelada(venda);
        // The cancellation is recorded under the sale's own operator, because this method receives
        // no other. The reason names the date of the movement.
        cancelada.Cancelar(venda.Operador,
                           QStringLiteral("Cancelamento automatico pelo sistema na virada do movimento de ") +
                               dataMovimento.toString(QStringLiteral("dd/MM/yyyy")),
                           QDateTime::currentDateTime());
        // No snapshot is passed, so a sale linked to a non-fiscal cancellation request is refused
        // by Gravar. With no remembered sale either, all items are serialised again.
        const TGravacao gravacao = Gravar(u, cancelada, venda.Revisao, venda, nullptr, nullptr);
        // Runs before the commit, so the cancellation and the release of its origins take effect
        // together.
        LiberarOrigensCancelamento(u, gravacao.Dados);
        u.Confirmar();
        Lembrar(u, gravacao, nullptr);
        return venda.ID;
    });
}

} // namespace Kestro::PDV::Vendas
